/*
 * Runs each HTTP request on a thread of its own and hands the result back to the main run loop.
 * get and post fill a Job; start gives it a thread and returns a handle at once, while run drives
 * Qt Network in a local event loop until the reply finishes or is aborted. The caller's handle,
 * the thread and the closures posted to the main loop share one State, whose cancelled flag is how
 * a request is stopped. Running threads stay in a process-wide list until a later start or
 * endAllRequests joins them.
 */
#include "kit/HTTPClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cctype>
#include <list>
#include <mutex>
#include <thread>

#include "foundation/RunLoop.h"

namespace kit {

// Shared by pointer, so dropping the HTTPRequest does not cancel the request. The flag is atomic
// because it is set on one thread and read on others.
struct HTTPRequest::State {
    std::atomic<bool> cancelled{false};
};

namespace {
std::atomic<std::size_t> maximumBodySize{HTTPClient::DefaultMaximumBodySize};
}  // namespace

void HTTPClient::setMaximumBodySizeForTesting(std::size_t bytes) {
    maximumBodySize = bytes ? bytes : DefaultMaximumBodySize;
}

void HTTPRequest::cancel() { state_->cancelled = true; }
bool HTTPRequest::isCancelled() const { return state_->cancelled; }

namespace {

// Owned copies of the caller's arguments, moved into the thread, so the request never refers to
// the caller's strings.
struct Job {
    std::string method, url, body, contentType;
    std::map<std::string, std::string> headers;
    double timeout = HTTPClient::DefaultTimeout;
    HTTPClient::Completion completion;
    HTTPClient::Progress progress;
};

// One request on its own thread with its own Qt event loop.
void run(Job job, std::shared_ptr<HTTPRequest::State> state) {
    HTTPResponse response;
    const QUrl url(QString::fromStdString(job.url));
    const QString scheme = url.scheme().toLower();
    // A refused address still goes through the post at the end, so the completion never runs
    // inside get or post.
    if (!url.isValid() || (scheme != "http" && scheme != "https")) {
        response.error = fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnsupportedSchemeError,
                                    "Not an http or https address: " + job.url);
    } else {
        // Created here because Qt's network objects belong to the thread that makes them.
        QNetworkAccessManager manager;
        QNetworkRequest request(url);
        // Redirects are followed, except from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        for (const auto& [k, v] : job.headers) request.setRawHeader(QByteArray::fromStdString(k), QByteArray::fromStdString(v));
        QNetworkReply* reply = nullptr;
        if (job.method == "POST") {
            // Set after the caller's headers, so contentType wins over a Content-Type given among
            // them.
            request.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromStdString(job.contentType));
            reply = manager.post(request, QByteArray::fromStdString(job.body));
        } else {
            reply = manager.get(request);
        }
        QEventLoop loop;
        QTimer timer;
        // Single shot, so an inactive timer later means that it fired.
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] { reply->abort(); });
        QTimer poll;  // notices a cancel
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (state->cancelled) reply->abort();
        });
        poll.start(50);
        // An abort also emits finished, so timeout, cancel and an oversized answer all leave the
        // loop here.
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // An answer longer than the bound is not read to its end.
        const std::size_t limit = maximumBodySize;
        bool tooLarge = false;
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 got, qint64 total) {
            if (tooLarge) return;
            // total is -1 while the length is unknown, so the larger value is then the bytes
            // received; a declared length over the limit stops the request at the first report.
            if (static_cast<std::size_t>(std::max(got, total)) > limit) {
                tooLarge = true;
                reply->abort();
            }
        });
        if (job.progress) {
            auto progress = job.progress;
            // Captures copies, since the posted closure may run after this function has returned.
            QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [state, progress](qint64 got, qint64 total) {
                if (total <= 0 || state->cancelled) return;
                const double f = static_cast<double>(got) / static_cast<double>(total);
                fnd::RunLoop::main().postToMain([state, progress, f] {
                    if (!state->cancelled) progress(f);
                });
            });
        }
        timer.start(static_cast<int>(job.timeout * 1000));
        // A reply that has already finished would not emit the signal again, and the loop would
        // never quit.
        if (!reply->isFinished()) loop.exec();
        // Without a status line the attribute is empty and this gives 0.
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->isOpen() && !tooLarge ? reply->readAll() : QByteArray();
        response.body.assign(body.constData(), static_cast<std::size_t>(body.size()));
        for (const auto& pair : reply->rawHeaderPairs())
            response.headers[pair.first.toLower().toStdString()] = pair.second.toStdString();
        if (tooLarge) {
            response.status = 0;
            response.error = fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadTooLargeError,
                                        "The server's answer is larger than " +
                                            (limit >= (1u << 20) ? std::to_string(limit >> 20) + " MB"
                                                                 : std::to_string(limit) + " bytes") +
                                            ": it was not taken.");
        } else if (reply->error() != QNetworkReply::NoError && response.status == 0) {
            const bool timedOut = !timer.isActive() && !state->cancelled;
            response.error = fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                                        timedOut ? "The server did not answer in time." : reply->errorString().toStdString());
        }
        delete reply;
    }
    // The flag is tested on the main loop just before the call, so a cancel made there after the
    // answer was posted still suppresses the completion.
    fnd::RunLoop::main().postToMain([state, completion = std::move(job.completion), response = std::move(response)] {
        if (!state->cancelled && completion) completion(response);
    });
}

// Every request's thread, kept so that the application's end can stop and
// join them: a thread still in Qt Network when the application object goes
// would use what no longer exists.
struct Worker {
    std::shared_ptr<HTTPRequest::State> state;
    std::atomic<bool> done{false};
    std::thread thread;
};

struct Workers {
    std::mutex lock;
    std::list<std::unique_ptr<Worker>> live;
};

Workers& workers() {
    static auto* w = new Workers;  // never destroyed: threads may outlive static destruction's order
    return *w;
}

std::shared_ptr<HTTPRequest> start(Job job) {
    auto state = std::make_shared<HTTPRequest::State>();
    auto request = std::make_shared<HTTPRequest>(state);
    Workers& all = workers();
    std::lock_guard guard(all.lock);
    // Finished threads are joined as new ones start.
    for (auto it = all.live.begin(); it != all.live.end();) {
        // done is the thread's last write, so this join hardly waits although the lock is held.
        if ((*it)->done) {
            (*it)->thread.join();
            it = all.live.erase(it);
        } else {
            ++it;
        }
    }
    auto worker = std::make_unique<Worker>();
    worker->state = state;
    // The Worker stays at this address when its unique_ptr moves into the list, and it is
    // destroyed only after its thread is joined, so the thread may keep w.
    Worker* w = worker.get();
    w->thread = std::thread([w, job = std::move(job), state]() mutable {
        run(std::move(job), state);
        w->done = true;
    });
    all.live.push_back(std::move(worker));
    return request;
}

}  // namespace

std::shared_ptr<HTTPRequest> HTTPClient::get(const std::string& url, Completion completion, Progress progress,
                                             double timeout) {
    Job job;
    job.method = "GET";
    job.url = url;
    job.timeout = timeout;
    job.completion = std::move(completion);
    job.progress = std::move(progress);
    return start(std::move(job));
}

std::shared_ptr<HTTPRequest> HTTPClient::post(const std::string& url, std::string body, const std::string& contentType,
                                              std::map<std::string, std::string> headers, Completion completion,
                                              double timeout) {
    Job job;
    job.method = "POST";
    job.url = url;
    job.body = std::move(body);
    job.contentType = contentType;
    job.headers = std::move(headers);
    job.timeout = timeout;
    job.completion = std::move(completion);
    return start(std::move(job));
}

void HTTPClient::endAllRequests() {
    Workers& all = workers();
    std::list<std::unique_ptr<Worker>> ending;
    {
        std::lock_guard guard(all.lock);
        ending.swap(all.live);
    }
    // Each request notices its cancel within its poll and aborts.
    for (auto& w : ending) w->state->cancelled = true;
    // All flags are set before the first join, so the requests wind down together instead of one
    // after another.
    for (auto& w : ending) w->thread.join();
}

std::string HTTPClient::percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because isalnum is undefined for negative values and the shift below needs 0 to
    // 255. A "/" is 0x2F and becomes "%2F"; a multi-byte UTF-8 character is encoded byte by byte.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string HTTPClient::urlWithQuery(const std::string& base, const std::map<std::string, std::string>& query) {
    std::string out = base;
    // Pairs follow in key order: "/find?x=1" with a = "b c" gives "/find?x=1&a=b%20c". An empty
    // query leaves base unchanged.
    char sep = base.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [k, v] : query) {
        out += sep + percentEncoded(k) + "=" + percentEncoded(v);
        sep = '&';
    }
    return out;
}

}  // namespace kit
