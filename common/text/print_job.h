// Where printed text goes: one print job, CP437 text with CR LF line ends
// and form feeds (12). The destination gets it in UTF-8. A destination that
// cannot take the output throws Failure from write or finish; what was
// written before stays sent.
#pragma once

#include <string_view>

namespace px {

class PrintJob {
public:
    virtual ~PrintJob() = default;
    virtual void write(std::string_view cp437) = 0;
    // Hands the job over (closes the file, waits for the spooler).
    virtual void finish() = 0;
};

}  // namespace px
