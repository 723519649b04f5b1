// A CUPS queue through libcups: the queue is looked at before anything is
// sent, the job is created with its title and sent as text/plain, and then
// followed, job and queue, until it is printed or the wait's limit. Paper
// counts as printed only when the scheduler says so, or when the job is
// still waiting its turn behind others at the limit.
#include <cups/cups.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/printer_jobs.h"

namespace px {
namespace {

using Clock = std::chrono::steady_clock;

// How long libcups waits on the scheduler before asking whether to go on.
constexpr double answer_slice_seconds = 0.1;
// How often a submitted job is looked at again.
constexpr int follow_slice_ms = 100;
// A job that is given up is cancelled within this, or left.
constexpr auto cancel_limit = std::chrono::seconds(2);

// IPP job and printer states (RFC 8011).
enum JobState { pending = 3, held = 4, processing = 5, stopped = 6, cancelled = 7, aborted = 8 };
constexpr int job_completed = 9;
constexpr int printer_stopped = 5;

struct QueueState {
    int state = 0;
    bool accepting = true;
    std::string message;  // printer-state-message, or the reasons
};

struct JobLook {
    int state = 0;
    std::string message;  // job-state-message, or the reasons
};

std::string text_of(ipp_t* response, const char* name, ipp_tag_t tag) {
    ipp_attribute_t* attr = ippFindAttribute(response, name, tag);
    if (!attr) return "";
    std::string text;
    for (int i = 0; i < ippGetCount(attr); ++i) {
        const char* value = ippGetString(attr, i, nullptr);
        if (!value || !*value || std::strcmp(value, "none") == 0) continue;
        if (!text.empty()) text += ", ";
        text += value;
    }
    return text;
}

// The scheduler's words, kept to one line of printable text.
std::string one_line(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return text.substr(0, 200);
}

class CupsJob : public CollectingJob {
public:
    CupsJob(std::string queue, std::string_view title, SpoolerWait wait)
        : queue_(std::move(queue)), title_(title), wait_(std::move(wait)) {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                         ippPort(), "/printers/%s", queue_.c_str());
        uri_ = uri;
        try {
            connect();
            check_queue();
            job_id_ = answered(cupsCreateJob(http_, queue_.c_str(), title_.c_str(), 0, nullptr));
            if (job_id_ <= 0) fail("Device unavailable", "cannot take the job", scheduler_said());
            if (answered(cupsStartDocument(http_, queue_.c_str(), job_id_, title_.c_str(),
                                           CUPS_FORMAT_TEXT, 1)) != HTTP_STATUS_CONTINUE)
                fail("Device unavailable", "cannot take the job", scheduler_said());
            sending_ = true;
        } catch (...) {
            if (http_) httpClose(http_);
            throw;
        }
    }

    ~CupsJob() override {
        quiet_ = true;
        hand_over_rest();
        // A job dropped unfinished still prints what it was given, as paper would.
        if (sending_) {
            since_ = Clock::now();
            limit_ = cancel_limit;
            cupsFinishDocument(http_, queue_.c_str());
        }
        if (http_) httpClose(http_);
    }

    std::string destination() const override {
        return "SENT TO QUEUE " + queue_ + ", JOB " + std::to_string(job_id_);
    }

protected:
    void deliver(std::string_view bytes) override {
        since_ = Clock::now();
        limit_ = wait_.limit;
        if (!bytes.empty() && answered(cupsWriteRequestData(http_, bytes.data(), bytes.size())) !=
                                  HTTP_STATUS_CONTINUE) {
            sending_ = false;
            fail("Device fault", "did not take the job", scheduler_said());
        }
    }

    void end() override {
        since_ = Clock::now();
        limit_ = wait_.limit;
        sending_ = false;
        if (answered(cupsFinishDocument(http_, queue_.c_str())) > IPP_STATUS_OK_EVENTS_COMPLETE)
            fail("Device fault", "did not take the job", scheduler_said());
        follow();
    }

private:
    // Until the job is printed, given up, or still waiting at the limit.
    void follow() {
        const auto started = Clock::now();
        for (;;) {
            since_ = Clock::now();
            limit_ = wait_.limit;
            const JobLook job = look_at_job();
            if (job.state == job_completed) return;
            const QueueState q = look_at_queue();
            switch (job.state) {
                case held:
                    fail("Device fault", "holds the job", job.message);
                case stopped:
                    fail("Device fault", "stopped the job", job.message);
                case cancelled:
                    fail("Device fault", "cancelled the job", job.message);
                case aborted:
                    fail("Device fault", "aborted the job", job.message);
                default:
                    break;
            }
            if (q.state == printer_stopped) fail("Device fault", "is stopped", q.message);
            if (!q.accepting) fail("Device fault", "is not accepting jobs", q.message);
            if (Clock::now() - started >= wait_.limit) {
                if (wait_.note)
                    wait_.note("Printer queue " + queue_ + " has job " + std::to_string(job_id_) +
                               (job.state == processing ? " printing" : " queued behind others") +
                               " after " + seconds_text(wait_.limit));
                return;
            }
            pause(follow_slice_ms);
        }
    }

    void connect() {
        since_ = Clock::now();
        limit_ = wait_.limit;
        int cancel = 0;
        errno = 0;
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             static_cast<int>(wait_.limit.count()), &cancel);
        if (!http_) {
            const int e = errno;
            throw Failure("Device unavailable: printer queue " + queue_ +
                          ": no print scheduler answers at " + cupsServer() +
                          (e ? std::string(": ") + std::strerror(e) : std::string()));
        }
        httpSetTimeout(http_, answer_slice_seconds, &CupsJob::keep_waiting, this);
    }

    void check_queue() {
        const QueueState q = look_at_queue();
        if (q.state == printer_stopped) fail("Device unavailable", "is stopped", q.message);
        if (!q.accepting) fail("Device unavailable", "is not accepting jobs", q.message);
    }

    QueueState look_at_queue() {
        static const char* const wanted[] = {"printer-state", "printer-state-message",
                                             "printer-state-reasons", "printer-is-accepting-jobs"};
        ipp_t* response = request(IPP_OP_GET_PRINTER_ATTRIBUTES, wanted, 4, false);
        QueueState q;
        q.state = ippGetInteger(ippFindAttribute(response, "printer-state", IPP_TAG_ENUM), 0);
        ipp_attribute_t* accepting =
            ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        q.accepting = !accepting || ippGetBoolean(accepting, 0);
        q.message = text_of(response, "printer-state-message", IPP_TAG_TEXT);
        if (q.message.empty())
            q.message = text_of(response, "printer-state-reasons", IPP_TAG_KEYWORD);
        ippDelete(response);
        return q;
    }

    JobLook look_at_job() {
        static const char* const wanted[] = {"job-state", "job-state-message", "job-state-reasons"};
        ipp_t* response = request(IPP_OP_GET_JOB_ATTRIBUTES, wanted, 3, true);
        JobLook job;
        job.state = ippGetInteger(ippFindAttribute(response, "job-state", IPP_TAG_ENUM), 0);
        job.message = text_of(response, "job-state-message", IPP_TAG_TEXT);
        if (job.message.empty())
            job.message = text_of(response, "job-state-reasons", IPP_TAG_KEYWORD);
        ippDelete(response);
        return job;
    }

    // One IPP request about the queue (or this job); the response, or a
    // Failure with the scheduler's words.
    ipp_t* request(ipp_op_t op, const char* const* wanted, int count, bool of_job) {
        ipp_t* req = ippNewRequest(op);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri_.c_str());
        if (of_job) ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id_);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count,
                      nullptr, wanted);
        ipp_t* response = answered(cupsDoRequest(http_, req, "/"));
        if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            ippDelete(response);
            fail(of_job ? "Device fault" : "Device unavailable", "cannot be asked",
                 scheduler_said());
        }
        return response;
    }

    // What libcups last heard from the scheduler.
    static std::string scheduler_said() { return one_line(cupsLastErrorString()); }

    // A libcups call's result, after the wait's checks: Ctrl+C typed, or a
    // scheduler that let the limit pass without an answer.
    template <class T>
    T answered(T result) {
        if (interrupted_) {
            drop_job();
            throw PrintingInterrupted{};
        }
        if (timed_out_) {
            timed_out_ = false;
            drop_job();
            throw Failure("Device timeout: printer queue " + queue_ +
                          ": scheduler did not answer within " + seconds_text(wait_.limit));
        }
        return result;
    }

    [[noreturn]] void fail(const char* kind, const char* what, const std::string& words) {
        drop_job();
        throw Failure(std::string(kind) + ": printer queue " + queue_ + " " + what +
                      (words.empty() ? "" : ": " + one_line(words)));
    }

    // A job given up is cancelled, so that it does not print later and the
    // whole printing is done again instead.
    void drop_job() {
        sending_ = false;
        if (job_id_ <= 0 || !http_) return;
        const int id = job_id_;
        job_id_ = 0;
        // A fresh connection: the one in use may be half way through a request.
        httpClose(http_);
        http_ = nullptr;
        int cancel = 0;
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                    1, 1000, &cancel);
        if (!http) return;
        since_ = Clock::now();
        limit_ = cancel_limit;
        const bool was_quiet = quiet_;
        quiet_ = true;
        httpSetTimeout(http, answer_slice_seconds, &CupsJob::keep_waiting, this);
        cupsCancelJob2(http, queue_.c_str(), id, 0);
        httpClose(http);
        quiet_ = was_quiet;
        timed_out_ = false;
    }

    void pause(int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            if (!quiet_ && wait_.interrupted && wait_.interrupted()) {
                interrupted_ = true;
                answered(0);
            }
            ::poll(nullptr, 0, 20);
        }
    }

    // libcups asks this whenever the scheduler has been quiet for a slice.
    static int keep_waiting(http_t*, void* self) {
        auto* job = static_cast<CupsJob*>(self);
        if (!job->quiet_ && job->wait_.interrupted && job->wait_.interrupted()) {
            job->interrupted_ = true;
            return 0;
        }
        if (Clock::now() - job->since_ < job->limit_) return 1;
        if (!job->quiet_) job->timed_out_ = true;
        return 0;
    }

    std::string queue_, title_, uri_;
    SpoolerWait wait_;
    http_t* http_ = nullptr;
    int job_id_ = 0;
    bool sending_ = false;  // the document is open at the scheduler
    bool quiet_ = false;    // dropped unfinished, or cancelling: no Ctrl+C to look for
    bool interrupted_ = false;
    bool timed_out_ = false;
    Clock::time_point since_;
    std::chrono::milliseconds limit_{0};
};

}  // namespace

std::unique_ptr<PrintJob> open_cups_job(const std::string& queue, std::string_view title,
                                        const SpoolerWait& wait) {
    return std::make_unique<CupsJob>(queue, title, wait);
}

}  // namespace px
