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
//
// A destination that makes every document a file of its own to mail (PDF)
// says so (makes_documents); only for it does the statement printing add
// what paper never had: the marks at the top of every page and the lines
// below the balance. Every other destination gets exactly the printer's
// bytes.
#pragma once

#include <string>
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

    // True for a destination that makes every document a file of its own.
    virtual bool makes_documents() const { return false; }
    // Every page of the document begun last carries these in its top
    // margin beside "PAGE n OF m" (the shop's and the customer's names).
    virtual void mark_pages(std::string_view /*left*/, std::string_view /*centre*/) {}
    // Where the finished job went, in the clerk's words, for the line that
    // tells it: "WRITTEN TO PRINTER.TXT", "SENT TO QUEUE FRONT-DESK, JOB
    // 41", "WRITTEN AS 13 PDF FILES IN PDF/"; empty when it cannot say.
    virtual std::string destination() const { return {}; }
};

}  // namespace px
