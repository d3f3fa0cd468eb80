/*
 * Matches incoming callback URLs to the requests that wait for them, through one process-wide
 * table keyed by identifier. expectCallback stores a completion; receivedCallback finds the
 * identifier in the URL's query, takes the entry out of the table and runs it. There is no lock
 * around the table, so the calls belong on the main thread. The scheme is kept beside the table
 * and read back by urlScheme.
 */
#include "ZorvJS/ZJSURLDownloader.h"

#include <cctype>
#include <map>

#include "foundation/Log.h"

namespace {

struct State {
    std::string scheme;
    std::map<std::string, std::function<void(const std::string&)>> waiting;
};

State& state() {
    static State* s = new State;  // main thread; lives to the end of the process
    return *s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Turns + into a space and %XX into its byte: "a%2Fb" gives 2 * 16 + 15 = 47, a slash. A % without
// two hex digits after it is copied as it stands, so malformed input doesn't fail.
std::string percentDecoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

// The "id" of the URL's query; empty when it has none.
std::string identifierOf(const std::string& url) {
    auto q = url.find('?');
    if (q == std::string::npos) return {};
    std::string query = url.substr(q + 1);
    // The fragment is cut off first, or "?id=a#top" would give "a#top".
    if (auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (pair.rfind("id=", 0) == 0) return percentDecoded(pair.substr(3));
        start = end + 1;
    }
    return {};
}

}  // namespace

void ZJSURLDownloader::setUrlScheme(const std::string& scheme) { state().scheme = scheme; }
const std::string& ZJSURLDownloader::urlScheme() { return state().scheme; }
const char* ZJSURLDownloader::urlRunPathPrefix() { return "/zorvjs-run"; }
const char* ZJSURLDownloader::urlCallbackPath() { return "/zorvjs-callback"; }

void ZJSURLDownloader::expectCallback(const std::string& identifier,
                                      std::function<void(const std::string& url)> completion) {
    // An empty identifier could never be matched, since receivedCallback treats it as no request.
    if (identifier.empty() || !completion) return;
    state().waiting[identifier] = std::move(completion);
}

bool ZJSURLDownloader::isWaitingForCallback(const std::string& identifier) {
    return state().waiting.count(identifier) != 0;
}

bool ZJSURLDownloader::receivedCallback(const std::string& url) {
    const std::string id = identifierOf(url);
    auto it = id.empty() ? state().waiting.end() : state().waiting.find(id);
    if (it == state().waiting.end()) {
        fnd::logf("A callback no request waits for was dropped: %s", url.c_str());
        return false;
    }
    // Taken out first: the completion may start the next request under the same name.
    auto completion = std::move(it->second);
    state().waiting.erase(it);
    completion(url);
    return true;
}

// Waiting completions are dropped without being called.
void ZJSURLDownloader::resetForTesting() {
    state().waiting.clear();
    state().scheme.clear();
}
