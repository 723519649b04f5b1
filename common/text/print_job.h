// Where printed text goes: one print job, CP437 text with CR LF line ends
// and form feeds (12). The destination gets it in UTF-8. A destination that
// cannot take the output throws Failure from write or finish; what was
// written before stays sent.
//
// A job may be made of documents: the statement printing names each
// statement before its first line (begin_document("SMITH_JOHN_03-15-1994"))
// and the run totals before theirs. A destination that keeps documents
// apart (one PDF file each) starts a new one there; every other destination
// ignores the names, so the bytes it gets are the same with or without them.
#pragma once

#include <string_view>

namespace px {

class PrintJob {
public:
    virtual ~PrintJob() = default;
    virtual void write(std::string_view cp437) = 0;
    // What follows is the document of this name (at the start of a line).
    virtual void begin_document(std::string_view /*name*/) {}
    // Hands the job over (closes the file, waits for the spooler).
    virtual void finish() = 0;
};

}  // namespace px
