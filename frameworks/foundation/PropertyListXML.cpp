// XML property lists. Reading builds the Value as the elements arrive, so no
// document tree is ever made: the usual documents are parsed in place by the
// quick reader below, every other one (and every broken one) streams through
// libxml2's SAX2 parser; writing appends to one string.
//
// Equal small values read once: short strings and small containers whose
// content repeats (styles, colours, attribute runs) are built once per read
// and shared (Values are copied on write), which keeps the value small and
// spares most of its allocations.
//
// Entities: the parser never loads a DTD or an external entity (no network,
// no local files); internal entities declared in the document are expanded
// by libxml2 under its usual amplification limits, and the text they deliver
// is bounded by the size of the document (see kTextPerByte).

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/PropertyListSupport.h"

namespace fnd {

namespace {

// Turns XML property lists into Values and Values back into XML text. When reading, libxml2 calls
// static handlers that find the reader through the parser context: start() opens containers and
// leaves, characters() collects text, and end() passes finished values to deliver(), which stores
// them in the enclosing container or as the root. The first failure is kept and stops the parser,
// after which finish() chooses between value and error. When writing, a recursive writer appends
// to one string while a trail tracks the key path for errors. The public functions use a new
// reader or writer per call.
constexpr const char* kFormat = "XML";

// Unknown has a second use: in leaf_ it means that no leaf element is open.
enum class Tag { Plist, Dict, Array, Key, String, Integer, Real, True, False, Date, Data, Unknown };

// Switching on the first letter leaves at most three string comparisons per element. The match is
// case-sensitive, and an empty name falls through to Unknown.
Tag classify(const char* n) {
    switch (n[0]) {
    case 'a': if (!std::strcmp(n, "array")) return Tag::Array; break;
    case 'd':
        if (!std::strcmp(n, "dict")) return Tag::Dict;
        if (!std::strcmp(n, "data")) return Tag::Data;
        if (!std::strcmp(n, "date")) return Tag::Date;
        break;
    case 'f': if (!std::strcmp(n, "false")) return Tag::False; break;
    case 'i': if (!std::strcmp(n, "integer")) return Tag::Integer; break;
    case 'k': if (!std::strcmp(n, "key")) return Tag::Key; break;
    case 'p': if (!std::strcmp(n, "plist")) return Tag::Plist; break;
    case 'r': if (!std::strcmp(n, "real")) return Tag::Real; break;
    case 's': if (!std::strcmp(n, "string")) return Tag::String; break;
    case 't': if (!std::strcmp(n, "true")) return Tag::True; break;
    }
    return Tag::Unknown;
}

// True for n == 0 as well, so an empty run of text passes wherever only white space is allowed.
bool allSpace(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r') return false;
    return true;
}

// libxml2's global set-up has to be done before several threads parse at once; call_once makes
// concurrent first readers wait for it.
void ensureParserInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// Without entities a document delivers at most one character per byte of
// input; an internal entity referred to many times can deliver far more. Text
// beyond 4 times the input (at least 1 MiB) is refused as an entity bomb.
constexpr std::size_t kTextPerByte = 4;
// A floor for small inputs: 100,000 bytes would give 400,000 characters, so the budget becomes
// 1,048,576, while 1,000,000 bytes give 4,000,000.
constexpr std::size_t kMinTextBudget = std::size_t(1) << 20;


// ---------------------------------------------------------------------------
// Sharing equal values within one read

// Strings up to this many bytes, and containers of up to kShareEntries
// entries that hold only shareable values, are looked up before they are kept.
constexpr std::size_t kShareTextBytes = 48;
constexpr std::size_t kShareEntries = 12;

inline std::uint64_t mix(std::uint64_t h, std::uint64_t x) {
    h ^= x + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDull;
}
inline std::uint64_t hashText(std::string_view s) { return std::hash<std::string_view>{}(s); }

// Exact equality: reals and dates bit for bit (so 0 and -0 stay apart),
// integers with their signedness.
// Values shared already are the same payload: compared by address first.
bool sameValue(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case ValueType::Null: return true;
    case ValueType::Boolean: return a.boolValue() == b.boolValue();
    case ValueType::Integer:
        if (a.isUnsignedInteger() != b.isUnsignedInteger()) return false;
        return a.isUnsignedInteger() ? a.unsignedIntegerValue() == b.unsignedIntegerValue()
                                     : a.integerValue() == b.integerValue();
    case ValueType::Real: return std::bit_cast<std::uint64_t>(a.realValue()) == std::bit_cast<std::uint64_t>(b.realValue());
    case ValueType::Date:
        return std::bit_cast<std::uint64_t>(a.dateValue().secondsSinceReferenceDate) ==
               std::bit_cast<std::uint64_t>(b.dateValue().secondsSinceReferenceDate);
    case ValueType::String: return &a.stringValue() == &b.stringValue() || a.stringValue() == b.stringValue();
    case ValueType::Data: return &a.dataValue() == &b.dataValue() || a.dataValue() == b.dataValue();
    case ValueType::Array: {
        const Array& x = a.arrayValue();
        const Array& y = b.arrayValue();
        if (&x == &y) return true;
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!sameValue(x[i], y[i])) return false;
        return true;
    }
    case ValueType::Dictionary: {
        const Dictionary& x = a.dictionaryValue();
        const Dictionary& y = b.dictionaryValue();
        if (&x == &y) return true;
        if (x.size() != y.size()) return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->first != j->first || !sameValue(i->second, j->second)) return false;
        return true;
    }
    }
    return false;
}

// The values met so far, by content hash: open addressing, never more than
// half full, so a lookup ends at an empty slot. It stops taking new values
// once full; what it holds lives until the read ends.
class ValueTable {
public:
    // The value equal to v already held (v is left alone), or null after
    // keeping v (when there is room).
    const Value* find(std::uint64_t hash, const Value& v) {
        return lookUp(hash, [&](const Value& held) { return sameValue(held, v); }, [&] { return v; });
    }
    // The same for a string, made only when it was not met before.
    const Value* findString(std::uint64_t hash, std::string_view text, Value& made) {
        return lookUp(
            hash, [&](const Value& held) { return held.isString() && held.stringValue() == text; },
            [&] { return made = Value(text); });
    }

private:
    template <class Same, class Make>
    const Value* lookUp(std::uint64_t hash, Same same, Make make) {
        if (slots_.empty()) slots_.resize(kFirstSlots);
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (!s.used) {
                if (count_ < kSlots / 2) {
                    s.used = true;
                    s.hash = hash;
                    s.value = make();
                    if (++count_ * 2 >= slots_.size() && slots_.size() < kSlots) grow();
                }
                return nullptr;
            }
            if (s.hash == hash && same(s.value)) return &s.value;
        }
    }

    // Twice the slots, the values kept: a small read needs only a small table.
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        std::size_t mask = slots_.size() - 1;
        for (Slot& s : old) {
            if (!s.used) continue;
            std::size_t i = static_cast<std::size_t>(s.hash) & mask;
            while (slots_[i].used) i = (i + 1) & mask;
            slots_[i] = std::move(s);
        }
    }

    static constexpr std::size_t kFirstSlots = std::size_t(1) << 8;
    static constexpr std::size_t kSlots = std::size_t(1) << 15;
    struct Slot {
        std::uint64_t hash = 0;
        bool used = false;
        Value value;
    };
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Containers read once (readXMLPropertyListPiece)

struct PropertyListContainersReadOnce::Kept {
    // A container read before: its bytes, from its start tag to the end of
    // its end tag, and its value. frames and open are the reader's depths it
    // was read at (containers around it, itself included, and the quick
    // reader's open elements): read no deeper, the same bytes read to the
    // same value.
    struct Container {
        std::string bytes;
        Value value;
        std::size_t frames = 0;
        int open = 0;
    };
    static constexpr std::size_t kSlots = 64;    // by the key the container is under
    static constexpr std::size_t kPerSlot = 4;   // the oldest replaced first
    static constexpr std::size_t kMinBytes = 24;
    static constexpr std::size_t kMaxBytes = 4096;
    struct Slot {
        std::array<Container, kPerSlot> kept;
        std::size_t next = 0;  // the one replaced next (the oldest)
    };
    std::array<Slot, kSlots> slots;
    std::size_t readOnce = 0;
};

namespace {

using KeptContainer = PropertyListContainersReadOnce::Kept::Container;
thread_local PropertyListContainersReadOnce::Kept* containersKept = nullptr;

}  // namespace

PropertyListContainersReadOnce::PropertyListContainersReadOnce() : outer_(containersKept), kept_(std::make_unique<Kept>()) {
    containersKept = kept_.get();
}
PropertyListContainersReadOnce::~PropertyListContainersReadOnce() { containersKept = outer_; }
std::size_t PropertyListContainersReadOnce::containersReadOnce() { return containersKept ? containersKept->readOnce : 0; }

namespace {

class XMLReader {
public:
    Result<Value> run(std::string_view bytes);
    // The quick reader (see "The quick reader" below): true with the value
    // read, false when it leaves the document to libxml2. A reader that
    // declined is spent; the document is read again by a new one.
    bool runQuick(std::string_view bytes, Value& out);
    // The quick reader with the hook seeing array elements; release is
    // called with each stretch of bytes the read has finished with (from the
    // start of bytes, about every kReleaseStep bytes), nothing of which it
    // looks at again.
    bool runQuick(std::string_view bytes, const XMLArrayElementHook& hook,
                  const std::function<void(std::size_t finished)>& release, Value& out);
    bool hasShownElements() const { return shownElements_; }
    // Ready for a quick read of another document (sharing nothing), the
    // room it made before kept: for many small documents read one by one.
    void readyForAnother() {
        failed_ = false;
        error_ = Error();
        for (std::size_t i = 0; i < stack_.size(); ++i) {
            stack_[i].key.clear();
            stack_[i].array.clear();
            stack_[i].dict.clear();
        }
        depth_ = 0;
        root_ = Value();
        haveRoot_ = seenPlist_ = plistOpen_ = false;
        leaf_ = Tag::Unknown;
        hook_ = nullptr;
        sharing_ = false;
        release_ = nullptr;
        shownElements_ = false;
        kept_ = nullptr;
    }
    // Containers of the documents read next kept in kept (null: none).
    void keepContainers(PropertyListContainersReadOnce::Kept* kept) { kept_ = kept; }
    // The same, reading the open file in chunks; the hook sees array elements.
    Result<Value> runFile(int fd, std::size_t size, const XMLArrayElementHook& hook);

private:
    struct Frame {
        bool isDict = false;
        bool haveKey = false;
        bool shareable = true;   // small, and holds only shareable values
        std::uint64_t hash = 0;  // of what it holds so far
        std::string key;
        Array array;  // kept with its capacity; each array's value gets an exact copy
        Dictionary dict;
    };

    static XMLReader* self(void* ctx) {
        return static_cast<XMLReader*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }
    static void onStart(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
                        int nbAttributes, int, const xmlChar** attributes) {
        XMLReader* me = self(ctx);
        Tag tag = prefix ? Tag::Unknown : me->tagOf(localname);
        me->start(reinterpret_cast<const char*>(localname), tag);
        if (tag != Tag::Plist || me->failed_) return;
        // Attributes come as (localname, prefix, URI, value, end) quintuples.
        for (int i = 0; i < nbAttributes; ++i) {
            const xmlChar** a = attributes + 5 * i;
            if (std::strcmp(reinterpret_cast<const char*>(a[0]), "version") != 0) continue;
            me->version(std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3])));
        }
    }
    // The parser hands out each element name as one string of its
    // dictionary, so the names met so far are known by address.
    Tag tagOf(const xmlChar* name) {
        for (std::size_t i = 0; i < namesSeen_; ++i)
            if (names_[i] == name) return tags_[i];
        Tag tag = classify(reinterpret_cast<const char*>(name));
        if (namesSeen_ < std::size(names_)) {
            names_[namesSeen_] = name;
            tags_[namesSeen_++] = tag;
        }
        return tag;
    }
    static void onEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) { self(ctx)->end(); }
    static void onCharacters(void* ctx, const xmlChar* ch, int len) {
        self(ctx)->characters(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
    }
    // Called after the content of an internal entity has been delivered, and
    // for entities that are not read at all.
    static void onReference(void* ctx, const xmlChar* name) {
        if (onGetEntity(ctx, name)) return;
        self(ctx)->fail(std::string("the entity &") + reinterpret_cast<const char*>(name) +
                        "; is undefined or external, and is not read");
    }
    // Only entities declared inside the document: an external one is never resolved.
    static xmlEntityPtr onGetEntity(void* ctx, const xmlChar* name) {
        xmlEntityPtr e = xmlSAX2GetEntity(ctx, name);
        if (e && e->etype != XML_INTERNAL_GENERAL_ENTITY && e->etype != XML_INTERNAL_PREDEFINED_ENTITY) return nullptr;
        return e;
    }
    static xmlParserInputPtr onResolveEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }
    static void onError(void* ctx, xmlErrorPtr err) {
        auto* me = self(ctx);
        if (!err || err->level < XML_ERR_ERROR || me->parseErrorSet_) return;
        me->parseErrorSet_ = true;
        me->parseErrorLine_ = err->line;
        std::string msg = err->message ? err->message : "malformed XML";
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
        me->parseError_ = "malformed XML: " + msg;
    }

    long line() const { return ctxt_ ? xmlSAX2GetLineNumber(ctxt_) : 0; }
    void fail(std::string what) {
        if (failed_) return;
        failed_ = true;
        error_ = plist::corruptAtLine(kFormat, line(), what);
        if (ctxt_) xmlStopParser(ctxt_);
    }

    void start(const char* name, Tag tag);
    // The version attribute of <plist>.
    void version(std::string_view v);
    // The end of the container on top; its value is copied to keep when given.
    void end(Value* keep = nullptr);
    void characters(const char* s, std::size_t n);
    // The end of the leaf element being read, whose text is text.
    void endLeaf(std::string_view text);
    // v is the value just read; hash says what it holds when shareable.
    void deliver(Value v, std::uint64_t hash, bool shareable);
    // After start has opened a dictionary whose start tag begins at from and
    // whose content begins at p: when the hook takes it as bytes, hands them
    // over, closes it with a null value in its array and answers the end of
    // its end tag; else nothing is done and it answers null.
    const unsigned char* handOverBytes(const unsigned char* from, const unsigned char* p, const unsigned char* e);
    // v itself, or the equal value read before.
    void share(Value& v, std::uint64_t hash);
    xmlSAXHandler saxHandler() const;
    Result<Value> finish();

    xmlParserCtxtPtr ctxt_ = nullptr;
    bool parseErrorSet_ = false;
    int parseErrorLine_ = 0;
    std::string parseError_;
    bool failed_ = false;
    Error error_;
    std::size_t textLeft_ = 0;  // characters still allowed

    std::vector<Frame> stack_;
    std::size_t depth_ = 0;  // frames in use; stack_ keeps its frames for reuse
    Value root_;
    bool haveRoot_ = false;
    bool seenPlist_ = false, plistOpen_ = false;
    Tag leaf_ = Tag::Unknown;  // the leaf element being read, if any
    std::string text_;
    const XMLArrayElementHook* hook_ = nullptr;
    std::vector<PropertyListPathStep> path_;
    // A read whose elements a hook takes as they come makes them into
    // objects and lets them go: nothing is shared there, and no table holds
    // on to what would be freed.
    bool sharing_ = true;
    ValueTable shared_;
    static constexpr std::size_t kReleaseStep = std::size_t(1) << 20;
    const std::function<void(std::size_t)>* release_ = nullptr;
    bool shownElements_ = false;  // the hook has seen an element
    const xmlChar* names_[16] = {};
    Tag tags_[16] = {};
    std::size_t namesSeen_ = 0;

    // Kept containers (see PropertyListContainersReadOnce), and the bytes the
    // document being read may still compare with them or copy into them.
    PropertyListContainersReadOnce::Kept* kept_ = nullptr;
    std::size_t keptBudget_ = 0;
    // The slot of the container just opened (its frame on top), by the key
    // it is under: its dictionary's key, or for an array's element the key
    // of the array.
    std::size_t keptSlot() const;
    // The container kept in slot whose bytes begin at from (before e), read
    // as deep as the one opened at frames and open; null when none is.
    const KeptContainer* findKept(std::size_t slot, const unsigned char* from, const unsigned char* e, int open);
    void keep(std::size_t slot, const unsigned char* from, const unsigned char* to, Value value, std::size_t frames, int open);
};

std::size_t XMLReader::keptSlot() const {
    const Frame& parent = stack_[depth_ - 2];
    std::uint64_t h = 0;
    if (parent.isDict) {
        h = hashText(parent.key);
    } else {
        h = 0x5B5Du;
        if (depth_ >= 3 && stack_[depth_ - 3].isDict) h = mix(h, hashText(stack_[depth_ - 3].key));
    }
    return static_cast<std::size_t>(mix(h, stack_[depth_ - 1].isDict)) % PropertyListContainersReadOnce::Kept::kSlots;
}

const KeptContainer* XMLReader::findKept(std::size_t slot, const unsigned char* from, const unsigned char* e, int open) {
    auto& kept = kept_->slots[slot].kept;
    const std::size_t left = static_cast<std::size_t>(e - from);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const KeptContainer& k = kept[i];
        const std::size_t n = k.bytes.size();
        if (n == 0 || n > left || depth_ > k.frames || open > k.open) continue;
        // Compared a stretch at a time, each stretch counted: a long run of
        // bytes alike but for their end costs what it compares.
        constexpr std::size_t kStretch = 256;
        const char* a = reinterpret_cast<const char*>(from);
        const char* b = k.bytes.data();
        bool same = true;
        for (std::size_t at = 0; at < n && same; at += kStretch) {
            const std::size_t m = std::min(kStretch, n - at);
            if (keptBudget_ < m) {
                keptBudget_ = 0;
                return nullptr;
            }
            keptBudget_ -= m;
            same = std::memcmp(a + at, b + at, m) == 0;
        }
        if (!same) continue;
        ++kept_->readOnce;
        return &k;
    }
    return nullptr;
}

void XMLReader::keep(std::size_t slot, const unsigned char* from, const unsigned char* to, Value value, std::size_t frames,
                     int open) {
    const std::size_t n = static_cast<std::size_t>(to - from);
    if (n < PropertyListContainersReadOnce::Kept::kMinBytes || n > PropertyListContainersReadOnce::Kept::kMaxBytes || n > keptBudget_)
        return;
    keptBudget_ -= n;
    auto& s = kept_->slots[slot];
    KeptContainer& k = s.kept[s.next];
    s.next = (s.next + 1) % s.kept.size();
    k.bytes.assign(reinterpret_cast<const char*>(from), n);
    k.value = std::move(value);
    k.frames = frames;
    k.open = open;
}

void XMLReader::share(Value& v, std::uint64_t hash) {
    if (!sharing_) return;
    if (const Value* same = shared_.find(hash, v)) v = *same;
}

void XMLReader::deliver(Value v, std::uint64_t hash, bool shareable) {
    if (depth_ == 0) {
        root_ = std::move(v);
        haveRoot_ = true;
        return;
    }
    Frame& f = stack_[depth_ - 1];
    if (f.isDict) {
        if (f.shareable) {
            f.shareable = shareable && f.dict.size() < kShareEntries;
            f.hash = mix(mix(f.hash, hashText(f.key)), hash);
        }
        f.dict.insert_or_assign(f.dict.end(), std::move(f.key), std::move(v));
        f.key.clear();
        f.haveKey = false;
    } else {
        if (f.shareable) {
            f.shareable = shareable && f.array.size() < kShareEntries;
            f.hash = mix(f.hash, hash);
        }
        if (hook_ && depth_ <= hook_->maxDepth) {
            f.shareable = false;  // the hook may put a stand-in in the element's place
            path_.resize(depth_);
            for (std::size_t i = 0; i < depth_; ++i) {
                const Frame& g = stack_[i];
                path_[i] = g.isDict ? PropertyListPathStep{g.key, 0} : PropertyListPathStep{{}, g.array.size()};
            }
            shownElements_ = true;
            hook_->element(path_, v);
        }
        f.array.push_back(std::move(v));
    }
}

void XMLReader::start(const char* name, Tag tag) {
    if (failed_) return;
    if (leaf_ != Tag::Unknown) return fail(std::string("unexpected element <") + name + "> inside a value");
    if (tag == Tag::Plist) {
        if (seenPlist_ || haveRoot_ || depth_ > 0) return fail("unexpected <plist>");
        seenPlist_ = plistOpen_ = true;
        return;
    }
    if (tag == Tag::Unknown) return fail(std::string("unknown element <") + name + ">");
    if (haveRoot_) return fail(std::string("<") + name + "> follows the top-level value");
    Frame* top = depth_ ? &stack_[depth_ - 1] : nullptr;
    if (tag == Tag::Key) {
        if (!top || !top->isDict || top->haveKey)
            return fail(top && top->isDict ? "two <key>s in a row" : "<key> outside a dictionary");
        leaf_ = Tag::Key;
        text_.clear();
        return;
    }
    if (top && top->isDict && !top->haveKey) return fail(std::string("<") + name + "> in a dictionary without a <key>");
    if (tag == Tag::Dict || tag == Tag::Array) {
        if (depth_ >= static_cast<std::size_t>(plist::kMaxDepth)) return fail("containers nest too deeply");
        if (depth_ == stack_.size()) stack_.emplace_back();
        Frame& f = stack_[depth_++];
        f.isDict = tag == Tag::Dict;
        f.haveKey = false;
        // A read that shares nothing has no use for what a container holds.
        f.shareable = sharing_;
        f.hash = f.isDict ? 0x64696374u : 0x61727261u;
        return;
    }
    leaf_ = tag;
    text_.clear();
}

void XMLReader::version(std::string_view v) {
    if (failed_) return;
    if (v.rfind("1.", 0) != 0 && v != "0.9") {
        fail("unknown version “" + std::string(v) + "”");
        error_.code = PropertyListReadUnknownVersionError;
    }
}

void XMLReader::characters(const char* s, std::size_t n) {
    if (failed_) return;
    if (n > textLeft_) return fail("too much text: entities expand the document far beyond its size");
    textLeft_ -= n;
    if (leaf_ != Tag::Unknown) {
        text_.append(s, n);
    } else if (!allSpace(s, n)) {
        fail("text outside of a value");
    }
}

void XMLReader::endLeaf(std::string_view text) {
    if (failed_) return;
    Tag tag = leaf_;
    leaf_ = Tag::Unknown;
    switch (tag) {
    case Tag::Key: {
        Frame& f = stack_[depth_ - 1];
        f.key.assign(text);
        f.haveKey = true;
        return;
    }
    case Tag::String: {
        if (!sharing_ || text.size() > kShareTextBytes) return deliver(Value(text), 0, false);
        std::uint64_t hash = mix(1, hashText(text));
        Value made;
        const Value* same = shared_.findString(hash, text, made);
        if (same) return deliver(*same, hash, true);
        if (made.isNull()) made = Value(text);  // the table is full
        deliver(std::move(made), hash, true);
        return;
    }
    case Tag::True:
    case Tag::False:
        if (!allSpace(text.data(), text.size()))
            return fail(std::string(tag == Tag::True ? "<true>" : "<false>") + " holds text");
        deliver(Value(tag == Tag::True), tag == Tag::True ? 2 : 3, true);
        return;
    case Tag::Integer: {
        std::int64_t i;
        if (!plist::parseInteger(text, i)) {
            std::uint64_t beyond;
            if (plist::parseUnsignedBeyondSigned(text, beyond)) {
                deliver(Value::unsignedInteger(beyond), mix(5, beyond), true);
                return;
            }
            return fail("bad <integer> “" + std::string(plist::trim(text)) + "”");
        }
        deliver(Value(static_cast<long long>(i)), mix(4, static_cast<std::uint64_t>(i)), true);
        return;
    }
    case Tag::Real: {
        double d;
        if (!plist::parseReal(text, d)) return fail("bad <real> “" + std::string(plist::trim(text)) + "”");
        deliver(Value(d), mix(6, std::bit_cast<std::uint64_t>(d)), true);
        return;
    }
    case Tag::Date: {
        Date d;
        if (!dateFromXMLString(text, d)) return fail("bad <date> “" + std::string(plist::trim(text)) + "”");
        deliver(Value(d), mix(7, std::bit_cast<std::uint64_t>(d.secondsSinceReferenceDate)), true);
        return;
    }
    case Tag::Data: {
        Bytes b;
        if (!plist::decodeBase64(text, b)) return fail("bad base64 in <data>");
        bool small = b.size() <= kShareTextBytes;
        std::uint64_t hash =
            small ? mix(8, hashText(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()))) : 0;
        deliver(Value(std::move(b)), hash, small);
        return;
    }
    default: return;
    }
}

void XMLReader::end(Value* keep) {
    if (failed_) return;
    if (leaf_ != Tag::Unknown) return endLeaf(text_);
    if (depth_ == 0) {
        plistOpen_ = false;  // </plist>
        return;
    }
    Frame& f = stack_[depth_ - 1];
    if (f.isDict && f.haveKey) return fail("<key>" + f.key + "</key> has no value");
    Value v = f.isDict ? Value(std::move(f.dict))
                       : Value(Array(std::make_move_iterator(f.array.begin()), std::make_move_iterator(f.array.end())));
    f.dict.clear();
    f.array.clear();
    bool shareable = f.shareable;
    std::uint64_t hash = f.hash;
    --depth_;
    if (shareable) share(v, hash);
    if (keep) *keep = v;
    deliver(std::move(v), hash, shareable);
}

// Starts from libxml2's default SAX2 handlers and replaces those that would build tree nodes,
// fetch external input or print messages.
xmlSAXHandler XMLReader::saxHandler() const {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);  // keeps the DTD handlers that record entity declarations
    sax.startElementNs = &XMLReader::onStart;
    sax.endElementNs = &XMLReader::onEnd;
    sax.characters = &XMLReader::onCharacters;
    sax.ignorableWhitespace = &XMLReader::onCharacters;
    // CDATA text is treated like ordinary text, so it may also hold the content of a leaf.
    sax.cdataBlock = &XMLReader::onCharacters;
    sax.reference = &XMLReader::onReference;
    sax.getEntity = &XMLReader::onGetEntity;
    sax.resolveEntity = &XMLReader::onResolveEntity;
    sax.externalSubset = nullptr;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    sax.warning = nullptr;
    sax.error = nullptr;
    sax.fatalError = nullptr;
    sax.serror = &XMLReader::onError;
    return sax;
}

// Frees the parser and answers the value or what went wrong.
Result<Value> XMLReader::finish() {
    bool wellFormed = ctxt_->wellFormed != 0;
    // The default handlers still create a document object to hold the entity declarations, and
    // freeing the parser context does not free it.
    if (ctxt_->myDoc) xmlFreeDoc(ctxt_->myDoc);
    ctxt_->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt_);
    ctxt_ = nullptr;

    // Checked before the parser's own errors, because the reader's message says what was wrong
    // with the property list and stopping the parser can leave its state marked as bad.
    if (failed_) return error_;
    if (parseErrorSet_ || !wellFormed) {
        if (parseErrorSet_) return plist::corruptAtLine(kFormat, parseErrorLine_, parseError_);
        return plist::corrupt(kFormat, {}, "the document is malformed");
    }
    if (depth_ > 0 || plistOpen_ || leaf_ != Tag::Unknown) return plist::corrupt(kFormat, {}, "the document is truncated");
    // A document can be well-formed XML and still end here, for instance one with an empty plist
    // element.
    if (!haveRoot_) return plist::corrupt(kFormat, {}, "the document holds no value");
    return std::move(root_);
}

Result<Value> XMLReader::run(std::string_view bytes) {
    // libxml2 takes the length as an int, so a larger size could not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return plist::corrupt(kFormat, {}, "the document is too large");
    ensureParserInitialised();
    textLeft_ = std::max(kMinTextBudget, kTextPerByte * bytes.size());
    xmlSAXHandler sax = saxHandler();
    ctxt_ = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    if (!ctxt_) {
        if (bytes.empty()) return plist::corrupt(kFormat, {}, "the document is empty");
        return plist::corrupt(kFormat, {}, "the XML parser could not be created");
    }
    // This way of creating a context takes no handler table, so the table is copied over the
    // default one before parsing begins.
    std::memcpy(ctxt_->sax, &sax, sizeof sax);
    ctxt_->_private = this;
    ctxt_->userData = ctxt_;
    // The option for huge documents is not requested, which keeps libxml2's built-in limits in
    // force.
    xmlCtxtUseOptions(ctxt_, XML_PARSE_NONET | XML_PARSE_NOWARNING);
    xmlParseDocument(ctxt_);
    return finish();
}

Result<Value> XMLReader::runFile(int fd, std::size_t size, const XMLArrayElementHook& hook) {
    ensureParserInitialised();
    hook_ = hook.element ? &hook : nullptr;
    sharing_ = hook_ == nullptr;
    textLeft_ = std::max(kMinTextBudget, kTextPerByte * size);
    xmlSAXHandler sax = saxHandler();
    ctxt_ = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
    if (!ctxt_) return plist::corrupt(kFormat, {}, "the XML parser could not be created");
    ctxt_->_private = this;
    ctxt_->userData = ctxt_;
    xmlCtxtUseOptions(ctxt_, XML_PARSE_NONET | XML_PARSE_NOWARNING);
    std::vector<char> buf(std::size_t(1) << 16);
    std::size_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            xmlFreeParserCtxt(ctxt_);
            ctxt_ = nullptr;
            return Error::posix(err, {});
        }
        total += static_cast<std::size_t>(n);
        xmlParseChunk(ctxt_, buf.data(), static_cast<int>(n), n == 0);
        if (n == 0 || failed_ || parseErrorSet_) break;
    }
    if (total == 0 && !failed_) {
        xmlFreeParserCtxt(ctxt_);
        ctxt_ = nullptr;
        return plist::corrupt(kFormat, {}, "the document is empty");
    }
    return finish();
}

// ---------------------------------------------------------------------------
// The quick reader
//
// Property lists as this program and most others write them use a small
// part of XML: UTF-8, an XML declaration, a DOCTYPE naming the DTD, elements
// without attributes but for <plist version="...">, the five predefined
// entities, character references, comments and CDATA sections. The quick
// reader parses that part itself, in place, and builds the value with the
// same steps as the libxml2 reader (start, endLeaf, end). Anything else (an
// encoding other than UTF-8, an internal DTD subset, processing
// instructions, other attributes, namespaces, carriage returns, nesting
// deeper than kQuickDepth, long comments or CDATA sections) and any error
// make it decline, and the document is read again by libxml2, which reads
// every document the reader accepts and says what is wrong with the others.
// So it accepts only well-formed documents, and reads them as libxml2 does.

namespace quick {

using Byte = unsigned char;

// Elements open at once (libxml2 refuses more than 256).
constexpr int kQuickDepth = 200;
// Comments and CDATA sections longer than this are left to libxml2, which
// has limits of its own for them.
constexpr std::size_t kQuickSectionBytes = std::size_t(1) << 20;

constexpr bool isSpace(Byte c) { return c == ' ' || c == '\t' || c == '\n'; }

// Bytes a run of character data cannot simply pass over: markup, the end of
// a CDATA section ("]]>" may not appear in text), control characters
// (carriage returns included: libxml2 changes line ends, the quick reader
// leaves such documents to it) and the start of a multi-byte character.
struct TextTable {
    bool special[256] = {};
    constexpr TextTable() {
        for (int c = 0; c < 0x20; ++c) special[c] = c != '\t' && c != '\n';
        for (int c = 0x80; c < 256; ++c) special[c] = true;
        special[static_cast<int>('<')] = special[static_cast<int>('&')] = special[static_cast<int>(']')] = true;
    }
};
constexpr TextTable kText;

// The length of the well-formed UTF-8 sequence at p of a character XML 1.0
// allows (no surrogates, U+FFFE or U+FFFF), or 0.
inline std::size_t charLength(const Byte* p, const Byte* e) {
    Byte c = p[0];
    auto cont = [&](std::ptrdiff_t i) { return p + i < e && (p[i] & 0xC0) == 0x80; };
    if (c < 0xC2) return 0;
    if (c < 0xE0) return cont(1) ? 2 : 0;
    if (c < 0xF0) {
        if (!cont(1) || !cont(2)) return 0;
        char32_t cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | char32_t(p[2] & 0x3F);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
        return 3;
    }
    if (c < 0xF5) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        char32_t cp = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
                      char32_t(p[3] & 0x3F);
        return cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

inline bool isXMLChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

struct Cursor {
    const Byte* p;
    const Byte* e;

    template <std::size_t N>
    bool at(const char (&s)[N]) const {
        return static_cast<std::size_t>(e - p) >= N - 1 && std::memcmp(p, s, N - 1) == 0;
    }
    template <std::size_t N>
    bool take(const char (&s)[N]) {
        if (!at(s)) return false;
        p += N - 1;
        return true;
    }
    std::size_t skipSpace() {
        const Byte* from = p;
        while (p < e && isSpace(*p)) ++p;
        return static_cast<std::size_t>(p - from);
    }
    // S? '=' S? and the opening quote; the quote, or 0.
    Byte equalsQuote() {
        skipSpace();
        if (!take("=")) return 0;
        skipSpace();
        if (p >= e || (*p != '"' && *p != '\'')) return 0;
        return *p++;
    }
    // A quoted value of the bytes ok allows, after its opening quote.
    template <class Ok>
    bool quoted(Byte quote, Ok ok, std::string_view& value) {
        const Byte* from = p;
        while (p < e && *p != quote) {
            if (!ok(*p)) return false;
            ++p;
        }
        if (p >= e) return false;
        value = std::string_view(reinterpret_cast<const char*>(from), static_cast<std::size_t>(p - from));
        ++p;
        return true;
    }

    // A comment, from just after "<!--" to just after "-->".
    bool comment() {
        const Byte* from = p;
        while (p < e) {
            Byte c = *p;
            if (c == '-') {
                if (p + 1 < e && p[1] == '-') {
                    if (p + 2 < e && p[2] == '>') {
                        p += 3;
                        return static_cast<std::size_t>(p - from) <= kQuickSectionBytes;
                    }
                    return false;  // "--" inside a comment
                }
                ++p;
            } else if (!passChar()) {
                return false;
            }
        }
        return false;
    }

    // Passes over the character at p, false when XML allows no such
    // character there (a control character, a broken UTF-8 sequence).
    bool passChar() {
        Byte c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n') return false;
            ++p;
            return true;
        }
        std::size_t n = charLength(p, e);
        p += n;
        return n != 0;
    }

    // A CDATA section's content, from just after "<![CDATA[" to just after "]]>".
    bool cdata(std::string& out) {
        const Byte* from = p;
        while (p < e) {
            Byte c = *p;
            if (c == ']' && p + 2 < e && p[1] == ']' && p[2] == '>') {
                out.append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(p - from));
                p += 3;
                return static_cast<std::size_t>(p - from) <= kQuickSectionBytes;
            }
            if (!passChar()) return false;
        }
        return false;
    }

    // An entity or character reference, from its '&', appended as text.
    bool reference(std::string& out) {
        ++p;
        if (p < e && *p == '#') {
            ++p;
            bool hex = p < e && *p == 'x';
            if (hex) ++p;
            char32_t v = 0;
            int digits = 0;
            for (; p < e && *p != ';'; ++p, ++digits) {
                int d;
                if (*p >= '0' && *p <= '9') d = *p - '0';
                else if (hex && *p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
                else if (hex && *p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
                else return false;
                v = v * (hex ? 16 : 10) + static_cast<char32_t>(d);
                if (v > 0x10FFFF) return false;
            }
            if (p >= e || digits == 0 || !isXMLChar(v)) return false;
            ++p;
            plist::appendUTF8(out, v);
            return true;
        }
        char ch = 0;
        if (take("lt;")) ch = '<';
        else if (take("gt;")) ch = '>';
        else if (take("amp;")) ch = '&';
        else if (take("apos;")) ch = '\'';
        else if (take("quot;")) ch = '"';
        else return false;
        out += ch;
        return true;
    }
};

// The element names of property lists, by their bytes (ASCII letters, then
// white space, '>' or '/'); Unknown for any other name.
inline Tag elementName(Cursor& c) {
    const Byte* from = c.p;
    while (c.p < c.e && ((*c.p >= 'a' && *c.p <= 'z') || (*c.p >= 'A' && *c.p <= 'Z'))) ++c.p;
    if (c.p >= c.e || !(isSpace(*c.p) || *c.p == '>' || *c.p == '/')) return Tag::Unknown;
    auto is = [from](const char(&name)[5]) { return std::memcmp(from, name, 4) == 0; };
    switch (c.p - from) {
    case 3: return std::memcmp(from, "key", 3) == 0 ? Tag::Key : Tag::Unknown;
    case 4:
        if (is("dict")) return Tag::Dict;
        if (is("real")) return Tag::Real;
        if (is("true")) return Tag::True;
        if (is("date")) return Tag::Date;
        if (is("data")) return Tag::Data;
        return Tag::Unknown;
    case 5:
        if (std::memcmp(from, "array", 5) == 0) return Tag::Array;
        if (std::memcmp(from, "plist", 5) == 0) return Tag::Plist;
        if (std::memcmp(from, "false", 5) == 0) return Tag::False;
        return Tag::Unknown;
    case 6: return std::memcmp(from, "string", 6) == 0 ? Tag::String : Tag::Unknown;
    case 7: return std::memcmp(from, "integer", 7) == 0 ? Tag::Integer : Tag::Unknown;
    default: return Tag::Unknown;
    }
}

inline std::string_view tagName(Tag t) {
    switch (t) {
    case Tag::Plist: return "plist";
    case Tag::Dict: return "dict";
    case Tag::Array: return "array";
    case Tag::Key: return "key";
    case Tag::String: return "string";
    case Tag::Integer: return "integer";
    case Tag::Real: return "real";
    case Tag::True: return "true";
    case Tag::False: return "false";
    case Tag::Date: return "date";
    case Tag::Data: return "data";
    case Tag::Unknown: break;
    }
    return {};
}

// "</name" S? ">", name being t's; c is at "</".
inline bool endTag(Cursor& c, Tag t) {
    std::string_view name = tagName(t);
    if (static_cast<std::size_t>(c.e - c.p) < name.size() + 3) return false;
    c.p += 2;
    for (char ch : name)
        if (*c.p++ != static_cast<Byte>(ch)) return false;
    c.skipSpace();
    return c.take(">");
}

// The XML declaration, from just after "<?xml": version 1.0, UTF-8 if an
// encoding is named.
inline bool declaration(Cursor& c) {
    auto digitsAndDot = [](Byte b) { return (b >= '0' && b <= '9') || b == '.'; };
    auto encodingChar = [](Byte b) {
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '.' || b == '_' ||
               b == '-';
    };
    auto lettersOnly = [](Byte b) { return b >= 'a' && b <= 'z'; };
    if (!c.skipSpace() || !c.take("version")) return false;
    Byte q = c.equalsQuote();
    std::string_view v;
    if (!q || !c.quoted(q, digitsAndDot, v) || v != "1.0") return false;
    std::size_t space = c.skipSpace();
    if (space && c.take("encoding")) {
        if (!(q = c.equalsQuote()) || !c.quoted(q, encodingChar, v) || v.size() != 5) return false;
        for (std::size_t i = 0; i < 5; ++i)
            if (std::tolower(static_cast<Byte>(v[i])) != "utf-8"[i]) return false;
        space = c.skipSpace();
    }
    if (space && c.take("standalone")) {
        if (!(q = c.equalsQuote()) || !c.quoted(q, lettersOnly, v) || (v != "yes" && v != "no")) return false;
        c.skipSpace();
    }
    return c.take("?>");
}

// A DOCTYPE without an internal subset, from just after "<!DOCTYPE".
inline bool doctype(Cursor& c) {
    auto systemChar = [](Byte b) { return b >= 0x20 && b < 0x7F; };
    auto pubidChar = [](Byte b) {
        return b == ' ' || b == '\n' || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
               (b != 0 && std::strchr("-'()+,./:=?;!*#@$_%", b) != nullptr);
    };
    if (!c.skipSpace()) return false;
    const Byte* from = c.p;
    while (c.p < c.e && ((*c.p >= 'a' && *c.p <= 'z') || (*c.p >= 'A' && *c.p <= 'Z') || *c.p == '_' ||
                         (c.p > from && ((*c.p >= '0' && *c.p <= '9') || *c.p == '.' || *c.p == '-'))))
        ++c.p;
    if (c.p == from) return false;
    std::size_t space = c.skipSpace();
    std::string_view literal;
    auto systemLiteral = [&] {
        if (c.p >= c.e || (*c.p != '"' && *c.p != '\'')) return false;
        Byte q = *c.p++;
        return c.quoted(q, [&](Byte b) { return systemChar(b) && b != q; }, literal);
    };
    if (space && c.take("PUBLIC")) {
        if (!c.skipSpace() || c.p >= c.e || (*c.p != '"' && *c.p != '\'')) return false;
        Byte q = *c.p++;
        if (!c.quoted(q, [&](Byte b) { return pubidChar(b) && b != q; }, literal)) return false;
        if (!c.skipSpace() || !systemLiteral()) return false;
        c.skipSpace();
    } else if (space && c.take("SYSTEM")) {
        if (!c.skipSpace() || !systemLiteral()) return false;
        c.skipSpace();
    }
    return c.take(">");
}

}  // namespace quick

namespace {

// The end of the element whose content begins at p (just after its start
// tag), just after its end tag, when everything in it is of the part of XML
// that reads alike inside and outside its document: elements without
// attributes at most `room` deep, text with the predefined entities and
// character references only, comments and CDATA sections. Else null. The
// element's well-formedness is not checked here: reading its bytes does.
const unsigned char* endOfPlainElement(const unsigned char* p, const unsigned char* e, std::size_t room) {
    std::size_t depth = 1;
    auto at = [&](const char* s, std::size_t n) { return static_cast<std::size_t>(e - p) >= n && std::memcmp(p, s, n) == 0; };
    while (p < e) {
        // Markup and references are a few bytes apart: a plain loop finds
        // them sooner than a call per search.
        const unsigned char* next = p;
        while (next < e && *next != '<' && *next != '&') ++next;
        p = next;
        if (p >= e) return nullptr;
        if (*p == '&') {
            ++p;
            if (at("amp;", 4) || at("lt;", 3) || at("gt;", 3) || at("quot;", 5) || at("apos;", 5) || at("#", 1)) continue;
            return nullptr;
        }
        // Told apart by the byte after the '<' (most are tags).
        const unsigned char second = p + 1 < e ? p[1] : 0;
        if (second == '!') {
            if (at("<!--", 4)) {
                const void* end = memmem(p + 4, static_cast<std::size_t>(e - p - 4), "-->", 3);
                if (!end) return nullptr;
                p = static_cast<const unsigned char*>(end) + 3;
            } else if (at("<![CDATA[", 9)) {
                const void* end = memmem(p + 9, static_cast<std::size_t>(e - p - 9), "]]>", 3);
                if (!end) return nullptr;
                p = static_cast<const unsigned char*>(end) + 3;
            } else {
                return nullptr;
            }
        } else if (second == '?') {
            return nullptr;
        } else {
            const bool closing = second == '/';
            const unsigned char* close = p + 1;
            while (close < e && *close != '>' && *close != '"' && *close != '\'' && *close != '=') ++close;
            if (close >= e || *close != '>') return nullptr;
            const bool empty = !closing && close[-1] == '/';
            p = close + 1;
            if (closing) {
                if (--depth == 0) return p;
            } else if (!empty && ++depth > room) {
                return nullptr;
            }
        }
    }
    return nullptr;
}

}  // namespace

const unsigned char* XMLReader::handOverBytes(const unsigned char* from, const unsigned char* p, const unsigned char* e) {
    // The dictionary is the top frame; its array is the one below it.
    if (!hook_ || !hook_->takesBytes || !hook_->bytes || depth_ < 2) return nullptr;
    const std::size_t within = depth_ - 1;  // the containers around the dictionary
    if (within > hook_->maxDepth || stack_[within - 1].isDict) return nullptr;
    path_.resize(within);
    for (std::size_t i = 0; i < within; ++i) {
        const Frame& g = stack_[i];
        path_[i] = g.isDict ? PropertyListPathStep{g.key, 0} : PropertyListPathStep{{}, g.array.size()};
    }
    if (!hook_->takesBytes(path_)) return nullptr;
    // Nested no deeper than the quick reader reads in place (the <plist> and a margin aside).
    if (depth_ + 2 >= static_cast<std::size_t>(quick::kQuickDepth)) return nullptr;
    const std::size_t room = static_cast<std::size_t>(quick::kQuickDepth) - depth_ - 2;
    const unsigned char* end = endOfPlainElement(p, e, room);
    if (!end) return nullptr;
    shownElements_ = true;
    hook_->bytes(path_, std::string_view(reinterpret_cast<const char*>(from), static_cast<std::size_t>(end - from)));
    --depth_;
    Frame& f = stack_[depth_ - 1];
    f.shareable = false;
    f.array.emplace_back();
    return end;
}

bool XMLReader::runQuick(std::string_view bytes, Value& out) {
    using quick::Byte;
    quick::Cursor c{reinterpret_cast<const Byte*>(bytes.data()), reinterpret_cast<const Byte*>(bytes.data()) + bytes.size()};
    const Byte* const begin = c.p;
    c.take("\xEF\xBB\xBF");
    if (c.take("<?xml") && !quick::declaration(c)) return false;

    // What comes before the top-level element: white space, comments, one DOCTYPE.
    for (bool doctype = false;;) {
        c.skipSpace();
        if (c.take("<!--")) {
            if (!c.comment()) return false;
        } else if (!doctype && c.take("<!DOCTYPE")) {
            if (!quick::doctype(c)) return false;
            doctype = true;
        } else if (c.p + 1 < c.e && c.p[0] == '<' && std::isalpha(c.p[1])) {
            break;
        } else {
            return false;
        }
    }

    Tag open[quick::kQuickDepth];
    int depth = 0;
    std::size_t released = 0;
    // Where each open container began and its slot, when containers are kept
    // (null: not kept, the top-level one and the <plist>).
    const bool keeping = kept_ && !hook_;
    const Byte* openedAt[quick::kQuickDepth];
    std::size_t openedSlot[quick::kQuickDepth];
    if (keeping) keptBudget_ = 16 * bytes.size() + 65536;
    do {
        // c is at '<' of markup inside an element or of the top-level element.
        if (c.at("</")) {
            if (depth == 0 || !quick::endTag(c, open[depth - 1])) return false;
            --depth;
            if (keeping && openedAt[depth]) {
                const std::size_t frames = depth_;
                Value value;
                end(&value);
                if (!failed_) keep(openedSlot[depth], openedAt[depth], c.p, std::move(value), frames, depth);
            } else {
                end();
            }
        } else if (c.take("<!--")) {
            if (!c.comment()) return false;
        } else {
            const Byte* markup = c.p;
            ++c.p;
            Tag tag = quick::elementName(c);
            if (tag == Tag::Unknown || depth == quick::kQuickDepth) return false;
            start(quick::tagName(tag).data(), tag);
            std::string_view v;
            bool versioned = false;
            if (c.skipSpace() && tag == Tag::Plist && c.take("version")) {
                Byte q = c.equalsQuote();
                auto versionChar = [](Byte b) {
                    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '.' ||
                           b == '_' || b == '-';
                };
                if (!q || !c.quoted(q, versionChar, v)) return false;
                versioned = true;
                c.skipSpace();
            }
            bool empty = c.take("/>");
            if (!empty && !c.take(">")) return false;
            if (versioned) version(v);
            if (failed_) return false;
            if (leaf_ != Tag::Unknown) {
                if (empty) {
                    endLeaf({});
                } else {
                    // The text up to the end tag: in place when it is one run
                    // of plain characters, else gathered in text_.
                    const Byte* from = c.p;
                    bool gathered = false;
                    auto gather = [&] {
                        if (!gathered) text_.clear();
                        gathered = true;
                        text_.append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(c.p - from));
                    };
                    for (;;) {
                        while (c.p < c.e && !quick::kText.special[*c.p]) ++c.p;
                        if (c.p >= c.e) return false;
                        Byte b = *c.p;
                        if (b == '<') {
                            if (c.p + 1 < c.e && c.p[1] == '/') break;
                            gather();
                            if (c.take("<!--")) {
                                if (!c.comment()) return false;
                            } else if (c.take("<![CDATA[")) {
                                if (!c.cdata(text_)) return false;
                            } else {
                                return false;
                            }
                            from = c.p;
                        } else if (b == '&') {
                            gather();
                            if (!c.reference(text_)) return false;
                            from = c.p;
                        } else if (b == ']') {
                            if (c.at("]]>")) return false;
                            ++c.p;
                        } else if (b >= 0x80) {
                            std::size_t n = quick::charLength(c.p, c.e);
                            if (!n) return false;
                            c.p += n;
                        } else {
                            return false;
                        }
                    }
                    std::string_view text;
                    if (gathered) {
                        gather();
                        text = text_;
                    } else {
                        text = std::string_view(reinterpret_cast<const char*>(from), static_cast<std::size_t>(c.p - from));
                    }
                    if (!quick::endTag(c, tag)) return false;
                    endLeaf(text);
                }
            } else if (empty) {
                end();
            } else if (const Byte* after = tag == Tag::Dict && hook_ ? handOverBytes(markup, c.p, c.e) : nullptr) {
                c.p = after;
            } else if (!keeping || tag == Tag::Plist || depth_ < 2) {
                if (keeping) openedAt[depth] = nullptr;
                open[depth++] = tag;
            } else {
                const std::size_t slot = keptSlot();
                if (const KeptContainer* k = findKept(slot, markup, c.e, depth)) {
                    // Read before: its value, and on after its end tag.
                    --depth_;
                    deliver(k->value, 0, false);
                    c.p = markup + k->bytes.size();
                } else {
                    openedAt[depth] = markup;
                    openedSlot[depth] = slot;
                    open[depth++] = tag;
                }
            }
        }
        if (failed_) return false;
        // White space up to the next markup.
        c.skipSpace();
        if (depth > 0 && (c.p >= c.e || *c.p != '<')) return false;
        // Between elements nothing read so far is looked at again.
        if (release_) {
            std::size_t done = static_cast<std::size_t>(c.p - begin);
            if (done - released >= kReleaseStep) {
                (*release_)(done);
                released = done;
            }
        }
    } while (depth > 0);

    // After the top-level element: white space and comments.
    for (;;) {
        c.skipSpace();
        if (c.p >= c.e) break;
        if (!c.take("<!--") || !c.comment()) return false;
    }
    if (depth_ > 0 || plistOpen_ || leaf_ != Tag::Unknown || !haveRoot_) return false;
    out = std::move(root_);
    return true;
}

bool XMLReader::runQuick(std::string_view bytes, const XMLArrayElementHook& hook,
                         const std::function<void(std::size_t)>& release, Value& out) {
    hook_ = hook.element ? &hook : nullptr;
    sharing_ = hook_ == nullptr;
    release_ = release ? &release : nullptr;
    return runQuick(bytes, out);
}

// ---------------------------------------------------------------------------
// Writing

class XMLWriter {
public:
    std::string out;
    // When set, out is handed over whenever it grows past kFlushSize.
    const std::function<bool(std::string_view)>* sink = nullptr;
    const XMLArrayProducer* producer = nullptr;
    bool sinkFailed = false;

    bool write(const Value& v, int depth);
    bool flush() {
        if (!sink || out.empty()) return true;
        if (!(*sink)(out)) {
            sinkFailed = true;
            return false;
        }
        out.clear();
        return true;
    }
    const Error& error() const { return trail_.error(); }
    // Characters XML 1.0 cannot hold, replaced with U+FFFD.
    std::size_t replaced = 0;

private:
    static constexpr std::size_t kFlushSize = std::size_t(1) << 18;
    plist::WriteTrail trail_{kFormat};
    // The path to the value being written, kept while producer may be asked.
    std::vector<PropertyListPathStep> path_;
    // Containers entered inside an array a producer hands over: not offered again.
    int produced_ = 0;
    // Containers entered below the depth producer is asked about.
    int untracked_ = 0;

    bool step() { return out.size() < kFlushSize || flush(); }
    bool produceArray(int depth, bool& handled);

    void indent(int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }
    bool escaped(std::string_view s);
    bool fail(std::string_view what) { return trail_.fail(what); }
};

// Copies stretches of plain bytes in one go: run marks the first byte not yet copied. For "a&b",
// "a" is flushed at the ampersand, its entity is written, run moves to "b", and the final append
// copies that.
bool XMLWriter::escaped(std::string_view s) {
    const char* p = s.data();
    const char* end = p + s.size();
    const char* run = p;
    while (p < end) {
        auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '&' && c != '<' && c != '>' && c < 0x80) {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            std::size_t i = static_cast<std::size_t>(p - s.data());
            bool ok = true;
            char32_t cp = plist::nextUTF8(s, i, &ok);
            // Malformed bytes fail the whole write, whereas well-formed characters that XML cannot
            // hold are only replaced and counted.
            if (!ok) {
                return fail("a string is not valid UTF-8");
            }
            // XML 1.0 has no U+FFFE, U+FFFF or lone surrogates: written, the
            // file could never be read again.
            if (cp == 0xFFFE || cp == 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                out.append(run, p);
                out += "\xEF\xBF\xBD";
                ++replaced;
                run = s.data() + i;
            }
            // A valid multi-byte character is stepped over as a whole and stays in the pending
            // run, to be copied with its neighbours.
            p = s.data() + i;
            continue;
        }
        out.append(run, p);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // Written as a character reference because an XML parser turns a literal carriage return
        // into a newline when reading.
        case '\r': out += "&#13;"; break;
        case '\t':
        case '\n': out += static_cast<char>(c); break;
        default:
            // Other control characters are not XML 1.0 characters either.
            out += "\xEF\xBF\xBD";
            ++replaced;
            break;
        }
        run = ++p;
    }
    out.append(run, end);
    return true;
}

bool XMLWriter::write(const Value& v, int depth) {
    if (depth > plist::kMaxDepth) return fail("containers nest too deeply");
    indent(depth);
    switch (v.type()) {
    case ValueType::Null: return fail("null has no property list form");
    case ValueType::Boolean: out += v.boolValue() ? "<true/>\n" : "<false/>\n"; return true;
    case ValueType::Integer:
        out += "<integer>";
        plist::appendInteger(out, v);
        out += "</integer>\n";
        return true;
    case ValueType::Real:
        out += "<real>";
        plist::appendReal(out, v.realValue());
        out += "</real>\n";
        return true;
    case ValueType::Date:
        out += "<date>";
        out += xmlDateString(v.dateValue());
        out += "</date>\n";
        return true;
    case ValueType::String:
        out += "<string>";
        if (!escaped(v.stringValue())) return false;
        out += "</string>\n";
        return true;
    case ValueType::Data: {
        const Bytes& b = v.dataValue();
        if (b.empty()) {
            out += "<data>\n";
            indent(depth);
            out += "</data>\n";
            return true;
        }
        out += "<data>\n";
        // Whole lines of 68 base64 characters (51 bytes).
        constexpr std::size_t kBytesPerLine = 51;
        for (std::size_t i = 0; i < b.size(); i += kBytesPerLine) {
            indent(depth);
            plist::appendBase64(out, b.data() + i, std::min(kBytesPerLine, b.size() - i));
            out += '\n';
        }
        indent(depth);
        out += "</data>\n";
        return true;
    }
    case ValueType::Array: {
        if (producer && produced_ == 0 && untracked_ == 0 && path_.size() <= producer->maxDepth) {
            bool handled = false;
            bool ok = produceArray(depth, handled);
            if (handled) return ok;
        }
        const Array& a = v.arrayValue();
        if (a.empty()) {
            out += "<array/>\n";
            return true;
        }
        out += "<array>\n";
        trail_.enter();
        bool tracked = producer && produced_ == 0 && untracked_ == 0 && path_.size() < producer->maxDepth;
        if (tracked) path_.push_back({});
        else ++untracked_;
        for (std::size_t i = 0; i < a.size(); ++i) {
            trail_.atIndex(i);
            if (tracked) path_.back() = {std::string_view(), i};
            if (!write(a[i], depth + 1) || !step()) return false;
        }
        if (tracked) path_.pop_back();
        else --untracked_;
        trail_.leave();
        indent(depth);
        out += "</array>\n";
        return true;
    }
    case ValueType::Dictionary: {
        const Dictionary& d = v.dictionaryValue();
        if (d.empty()) {
            out += "<dict/>\n";
            return true;
        }
        out += "<dict>\n";
        trail_.enter();
        bool tracked = producer && produced_ == 0 && untracked_ == 0 && path_.size() < producer->maxDepth;
        if (tracked) path_.push_back({});
        else ++untracked_;
        for (const auto& [k, e] : d) {
            trail_.atKey(k);
            if (tracked) path_.back() = {std::string_view(k), 0};
            indent(depth + 1);
            out += "<key>";
            if (!escaped(k)) return false;
            out += "</key>\n";
            if (!write(e, depth + 1) || !step()) return false;
        }
        if (tracked) path_.pop_back();
        else --untracked_;
        trail_.leave();
        indent(depth);
        out += "</dict>\n";
        return true;
    }
    }
    return false;
}

// The array at path_ from producer: its elements as they come, "<array/>"
// when there are none, as write does for an array held whole.
bool XMLWriter::produceArray(int depth, bool& handled) {
    std::size_t count = 0;
    bool failed = false;
    trail_.enter();
    ++produced_;
    auto element = [&](const Value& e) {
        if (failed) return false;
        if (count == 0) out += "<array>\n";
        trail_.atIndex(count++);
        if (!write(e, depth + 1) || !step()) failed = true;
        return !failed;
    };
    std::optional<bool> answer = producer->array(path_, element);
    --produced_;
    trail_.leave();
    if (!answer) {
        // Nothing may have been written for an array the producer leaves alone.
        if (count == 0) return true;
        handled = true;
        return fail("an array was written in part");
    }
    handled = true;
    if (failed) return false;
    if (!*answer) return fail("the producer of an array failed");
    if (count == 0) {
        out += "<array/>\n";
        return true;
    }
    indent(depth);
    out += "</array>\n";
    return true;
}

}  // namespace

Result<Value> readXMLPropertyList(std::string_view bytes) {
    Value v;
    if (XMLReader().runQuick(bytes, v)) return v;
    return plist::readXMLWithLibxml2(bytes);
}

Result<Value> readXMLPropertyListPiece(std::string_view bytes) {
    thread_local XMLReader reader;
    reader.readyForAnother();
    reader.keepContainers(containersKept);
    Value v;
    if (reader.runQuick(bytes, v)) return v;
    return plist::readXMLWithLibxml2(bytes);
}

namespace plist {

bool readXMLQuickly(std::string_view bytes, Value& out) { return XMLReader().runQuick(bytes, out); }

bool identicalValues(const Value& a, const Value& b) { return sameValue(a, b); }

Result<Value> readXMLWithLibxml2(std::string_view bytes) {
    XMLReader reader;
    return reader.run(bytes);
}

}  // namespace plist

namespace {

// The file and the pages it is read into are given back however the read
// ends, a hook's exception included.
struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

struct AnonymousPages {
    void* pages;
    std::size_t size;
    ~AnonymousPages() {
        if (pages != MAP_FAILED) ::munmap(pages, size);
    }
};

// Reads the size bytes of the file into bytes; false when the file gives
// fewer. A large file is read in pieces on a few threads at once: most of
// a read into fresh pages is the kernel giving each page as it is first
// written, which threads writing pages of their own do side by side. The
// threads only read (no allocation), on small stacks of their own.
struct FilePiece {
    int fd = -1;
    char* bytes = nullptr;
    std::size_t from = 0, to = 0;
    bool read = false;

    void readIt() {
        std::size_t at = from;
        while (at < to) {
            ssize_t n = ::pread(fd, bytes + at, to - at, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            at += static_cast<std::size_t>(n);
        }
        read = true;
    }
    static void* run(void* piece) {
        static_cast<FilePiece*>(piece)->readIt();
        return nullptr;
    }
};

bool readWholeFile(int fd, char* bytes, std::size_t size) {
    constexpr std::size_t kPieces = 4, kLeast = std::size_t(8) << 20;
    const std::size_t pieces = size < kLeast ? 1 : kPieces;
    const std::size_t each = (size / pieces + 4095) / 4096 * 4096;
    FilePiece piece[kPieces];
    for (std::size_t i = 0; i < pieces; ++i)
        piece[i] = {fd, bytes, std::min(size, i * each), i + 1 == pieces ? size : std::min(size, (i + 1) * each), false};
    pthread_t threads[kPieces];
    bool started[kPieces] = {};
    pthread_attr_t attr;
    const bool attrMade = pieces > 1 && ::pthread_attr_init(&attr) == 0;
    if (attrMade) {
        ::pthread_attr_setstacksize(&attr, std::size_t(64) << 10);
        for (std::size_t i = 1; i < pieces; ++i) started[i] = ::pthread_create(&threads[i], &attr, &FilePiece::run, &piece[i]) == 0;
        ::pthread_attr_destroy(&attr);
    }
    // This thread reads the first piece, and any no thread was made for.
    for (std::size_t i = 0; i < pieces; ++i)
        if (!started[i]) piece[i].readIt();
    bool whole = true;
    for (std::size_t i = 0; i < pieces; ++i) {
        if (started[i]) ::pthread_join(threads[i], nullptr);
        whole = whole && piece[i].read;
    }
    return whole;
}

}  // namespace

Result<Value> readXMLPropertyListFile(const std::string& path, const XMLArrayElementHook& hook) {
    OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return Error::posix(errno, path);
    struct stat st {};
    std::size_t size = ::fstat(file.fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    if (hook.restart && size > 0 && size <= static_cast<std::size_t>(INT32_MAX)) {
        // The file read whole into pages of their own, each let go once the
        // quick reader is past it.
        std::optional<bool> quick;
        bool shown = false;
        Value v;
        {
            AnonymousPages read{::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0), size};
            if (read.pages != MAP_FAILED) {
                char* bytes = static_cast<char*>(read.pages);
                if (readWholeFile(file.fd, bytes, size)) {
                    const long page = ::sysconf(_SC_PAGESIZE);
                    std::size_t letGo = 0;
                    std::function<void(std::size_t)> release = [&](std::size_t finished) {
                        std::size_t upTo = finished / static_cast<std::size_t>(page) * static_cast<std::size_t>(page);
                        if (upTo <= letGo) return;
                        ::madvise(bytes + letGo, upTo - letGo, MADV_DONTNEED);
                        letGo = upTo;
                    };
                    XMLReader reader;
                    quick = reader.runQuick(std::string_view(bytes, size), hook, release, v);
                    shown = reader.hasShownElements();
                }
            }
        }
        if (quick && *quick) return v;
        if (shown) hook.restart();
        if (::lseek(file.fd, 0, SEEK_SET) != 0) return Error::posix(errno, path);
    }
    XMLReader reader;
    return reader.runFile(file.fd, size, hook);
}

Result<std::string> writeXMLPropertyList(const Value& v) {
    XMLWriter w;
    w.out.reserve(4096);
    w.out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    if (!w.write(v, 0)) return w.error();
    // Replacement loses data but does not fail the write, so the log entry is the only sign the
    // caller's program gets.
    if (w.replaced)
        logf("XML property list: %zu character(s) that XML 1.0 cannot hold were written as U+FFFD", w.replaced);
    w.out += "</plist>\n";
    return std::move(w.out);
}

Status writeXMLPropertyListStream(const Value& v, const std::function<bool(std::string_view)>& sink,
                                  const XMLArrayProducer& producer) {
    XMLWriter w;
    w.sink = &sink;
    if (producer.array) w.producer = &producer;
    w.out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    bool ok = w.write(v, 0);
    if (!ok && w.sinkFailed)
        return Error(PlatformErrorDomain, PropertyListWriteInvalidError, "The property list could not be handed on.");
    if (!ok) return w.error();
    if (w.replaced)
        logf("XML property list: %zu character(s) that XML 1.0 cannot hold were written as U+FFFD", w.replaced);
    w.out += "</plist>\n";
    if (!w.flush())
        return Error(PlatformErrorDomain, PropertyListWriteInvalidError, "The property list could not be handed on.");
    return {};
}

}  // namespace fnd
