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
            create_job();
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
        // The chunk of length 0 that ends the document, then the answer.
        if (answered(httpWrite2(http_, "", 0)) < 0)
            fail("Device fault", "did not take the job", scheduler_said());
        std::string words;
        ipp_t* response = response_to(words);
        ippDelete(response);
        if (!response) fail("Device fault", "did not take the job", words);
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
        std::string words;
        ipp_t* response = exchange(req, "/", words);
        if (!response)
            fail(of_job ? "Device fault" : "Device unavailable", "cannot be asked", words);
        return response;
    }

    void create_job() {
        ipp_t* req = ippNewRequest(IPP_OP_CREATE_JOB);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri_.c_str());
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title_.c_str());
        std::string words;
        ipp_t* response = exchange(req, printer_resource(), words);
        if (!response) fail("Device unavailable", "cannot take the job", words);
        job_id_ = ippGetInteger(ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), 0);
        ippDelete(response);
        if (job_id_ <= 0) fail("Device unavailable", "cannot take the job", "no job number");
    }

    std::string printer_resource() const { return "/printers/" + queue_; }

    // One request and the scheduler's answer (the request is used up): the
    // response, or null with the scheduler's words.
    ipp_t* exchange(ipp_t* req, const std::string& resource, std::string& words) {
        const http_status_t sent =
            answered(cupsSendRequest(http_, req, resource.c_str(), ippLength(req)));
        ippDelete(req);
        if (sent != HTTP_STATUS_CONTINUE) {
            words = scheduler_said();
            httpFlush(http_);
            return nullptr;
        }
        return response_to(words);
    }

    // The answer to the request sent, read through the wait's slices.
    // libcups' own reading (cupsDoRequest, cupsGetResponse) gives up when
    // the rest of an answer is one slice later than its first part, which
    // a busy scheduler often is; here only the wait's limit and Ctrl+C end
    // the reading. An answer that is not "successful" is null, with its
    // status message.
    ipp_t* response_to(std::string& words) {
        http_status_t status;
        do {
            status = answered(httpUpdate(http_));
        } while (status == HTTP_STATUS_CONTINUE && (httpGetState(http_) == HTTP_STATE_POST_RECV ||
                                                    httpGetState(http_) == HTTP_STATE_POST_SEND));
        if (status != HTTP_STATUS_OK) {
            words = status == HTTP_STATUS_ERROR ? std::string("Unable to read response")
                                                : std::string(httpStatus(status));
            httpFlush(http_);
            return nullptr;
        }
        ipp_t* response = ippNew();
        ipp_state_t state;
        do {
            state = ippReadIO(this, &CupsJob::read_answer, 1, nullptr, response);
            answered(0);
        } while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR);
        if (state == IPP_STATE_ERROR) {
            ippDelete(response);
            httpFlush(http_);
            words = "Unable to read response";
            return nullptr;
        }
        const ipp_status_t code = ippGetStatusCode(response);
        if (code > IPP_STATUS_OK_EVENTS_COMPLETE) {
            words = text_of(response, "status-message", IPP_TAG_TEXT);
            if (words.empty()) words = ippErrorString(code);
            ippDelete(response);
            return nullptr;
        }
        return response;
    }

    // ippReadIO's source: exactly `length` bytes of the answer, each wait
    // for them a slice that asks keep_waiting whether to go on.
    static ssize_t read_answer(void* self, ipp_uchar_t* buffer, size_t length) {
        auto* job = static_cast<CupsJob*>(self);
        size_t got = 0;
        while (got < length) {
            const ssize_t n =
                httpRead2(job->http_, reinterpret_cast<char*>(buffer) + got, length - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        return got > 0 ? static_cast<ssize_t>(got) : -1;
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
