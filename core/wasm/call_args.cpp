/*
 * Turns the JSON text of a call into a tree of values, then answers typed lookups on it. A
 * one-pass recursive reader builds the tree with a single cursor, and parse hands it to a view
 * made of a shared root and a pointer to one object inside it. The typed getters go through one
 * lookup that yields a shared null value when a name is absent, so they need no null checks.
 * Nested views share the same root, so the tree lives as long as the last of them.
 */
#include "call_args.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "quillmere/text.hpp"

namespace quillmere::wasm {

// One JSON value. Objects keep their members in order (a call has a handful).
struct CallArgs::Value {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    // Says which of the fields below holds the value; the others keep their defaults. So items is
    // empty unless this is an array, and members is empty unless it is an object.
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::u16string string;
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members;
};

namespace {

using Value = CallArgs::Value;

// A reader of JSON as JSON.stringify writes it; what it cannot read ends as null.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    Value value(int depth = 0) {
        skipSpace();
        // The root is at depth 0, so values down to depth 32 are read and a deeper one fails. This
        // bounds the recursion, and with it the stack.
        if (at_ >= s_.size() || depth > 32) return fail();
        switch (s_[at_]) {
            case '{': return object(depth);
            case '[': return array(depth);
            case '"': return stringValue();
            case 't': return word("true", true);
            case 'f': return word("false", false);
            case 'n': return word("null", false, true);
            default: return numberValue();
        }
    }

private:
    // Moving the cursor to the end makes each later take return false, so every enclosing array or
    // object fails in turn and one bad value makes the whole root null.
    Value fail() {
        at_ = s_.size();
        return {};
    }

    void skipSpace() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
    }

    bool take(char c) {
        skipSpace();
        if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
        return false;
    }

    Value word(std::string_view w, bool truth, bool isNull = false) {
        // Compares only as many characters as the word has; near the end of the input substr is
        // shorter and the comparison fails.
        if (s_.substr(at_, w.size()) != w) return fail();
        at_ += w.size();
        Value v;
        if (!isNull) v.kind = Value::Kind::Boolean, v.boolean = truth;
        return v;
    }

    Value numberValue() {
        // The token runs to the next delimiter or the end: "12.5}" gives "12.5". It is copied
        // because strtod needs a terminating zero, which a string_view does not promise.
        const std::string text(s_.substr(at_, s_.find_first_of(",]} \t\r\n", at_) - at_));
        char* end = nullptr;
        const double n = std::strtod(text.c_str(), &end);
        // strtod must use up the whole token, so "12x" fails. An empty token, as after the comma
        // in "[1,]", fails too.
        if (text.empty() || end != text.c_str() + text.size()) return fail();
        at_ += text.size();
        Value v;
        v.kind = Value::Kind::Number;
        v.number = n;
        return v;
    }

    Value stringValue() {
        Value v;
        v.kind = Value::Kind::String;
        if (!readString(v.string)) return fail();
        return v;
    }

    Value array(int depth) {
        ++at_;
        Value v;
        v.kind = Value::Kind::Array;
        if (take(']')) return v;
        do v.items.push_back(value(depth + 1));
        while (take(','));
        return take(']') ? v : fail();
    }

    Value object(int depth) {
        ++at_;
        Value v;
        v.kind = Value::Kind::Object;
        if (take('}')) return v;
        do {
            std::u16string key;
            skipSpace();
            if (at_ >= s_.size() || s_[at_] != '"' || !readString(key) || !take(':')) return fail();
            // Each UTF-16 unit of the key is narrowed to one char, which leaves ASCII names
            // unchanged for the lookup in member.
            v.members.emplace_back(std::string(key.begin(), key.end()), value(depth + 1));
        } while (take(','));
        return take('}') ? v : fail();
    }

    // Four hex digits at the cursor, or -1.
    int32_t hex4() {
        // The cursor moves only when all four digits are good. For "00e9" n goes 0, 0, 14, 233.
        if (at_ + 4 > s_.size()) return -1;
        int32_t n = 0;
        for (size_t i = 0; i < 4; ++i) {
            const char c = s_[at_ + i];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0) return -1;
            n = n * 16 + d;
        }
        at_ += 4;
        return n;
    }

    // A \u escape (the cursor after "\u"), a surrogate pair taken whole; an
    // unpaired surrogate becomes U+FFFD.
    bool escapeUnit(std::u16string& out) {
        const int32_t unit = hex4();
        if (unit < 0) return false;
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && s_.substr(at_, 2) == "\\u") {
            // Remembers the place before the second escape. D83D followed by DE00 is kept as a
            // pair; D83D followed by 0041 puts the cursor back here, writes U+FFFD, and readString
            // then reads 0041 as an ordinary escape.
            const size_t back = at_;
            at_ += 2;
            const int32_t low = hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.push_back(static_cast<char16_t>(unit));
                out.push_back(static_cast<char16_t>(low));
                return true;
            }
            at_ = back;
        }
        out.push_back(unit >= 0xD800 && unit <= 0xDFFF ? u'\uFFFD' : static_cast<char16_t>(unit));
        return true;
    }

    // A string (the cursor on its opening quote); its UTF-8 runs are decoded to UTF-16.
    bool readString(std::u16string& out) {
        ++at_;
        size_t run = at_;
        const auto flush = [&] { appendUtf8Lenient(out, s_.substr(run, at_ - run), false); };
        // Looking byte by byte is enough: in UTF-8 every byte of a multi-byte sequence is 0x80 or
        // above, so none can pass for a quote or a backslash.
        while (at_ < s_.size() && s_[at_] != '"') {
            if (s_[at_] != '\\') {
                ++at_;
                continue;
            }
            // The plain bytes before the escape must go out first to keep the order; run then
            // restarts after the escape.
            flush();
            if (++at_ >= s_.size()) return false;
            const char c = s_[at_++];
            if (c == 'u') {
                if (!escapeUnit(out)) return false;
            } else {
                // The two strings match by position: 'n' is at index 5 in from, and index 5 in to
                // is the line feed.
                static constexpr std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
                const size_t k = from.find(c);
                if (k == std::string_view::npos) return false;
                out.push_back(static_cast<char16_t>(to[k]));
            }
            run = at_;
        }
        if (at_ >= s_.size()) return false;
        flush();
        ++at_;
        return true;
    }

    std::string_view s_;
    size_t at_ = 0;
};

// One object for the whole program, so its address stays good. It has no members, so a lookup on
// it gives null again.
const Value& nullValue() {
    static const Value none;
    return none;
}

}  // namespace

CallArgs CallArgs::parse(std::string_view json) {
    auto root = std::make_shared<Value>(Reader(json).value());
    if (root->kind != Value::Kind::Object) *root = Value{};
    // Taken before the move below, since the order in which arguments are evaluated is not fixed.
    // Moving the shared_ptr leaves the tree where it is.
    const Value* at = root.get();
    return CallArgs(std::move(root), at);
}

// Never returns null. If a name occurs twice, the first one wins. The pointer is good while root_
// holds the tree.
const CallArgs::Value* CallArgs::member(std::string_view key) const {
    for (const auto& [name, value] : at_->members)
        if (name == key) return &value;
    return &nullValue();
}

bool CallArgs::has(std::string_view key) const { return member(key)->kind != Value::Kind::Null; }

double CallArgs::number(std::string_view key, double fallback) const {
    const Value* v = member(key);
    if (v->kind == Value::Kind::Number) return v->number;
    if (v->kind != Value::Kind::String) return fallback;
    // JSON has no words for these: the page sends them as texts (callArgs).
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (v->string == u"NaN") return std::nan("");
    if (v->string == u"Infinity") return inf;
    if (v->string == u"-Infinity") return -inf;
    return fallback;
}

int32_t CallArgs::integer(std::string_view key, int32_t fallback) const {
    // NaN stands for "no number": both comparisons below are false for it, so the fallback is
    // returned. The range check comes before the cast, which is undefined for a value that does
    // not fit: 2147483647.9 gives 2147483647, 2147483648 the fallback.
    const double n = std::trunc(number(key, std::nan("")));
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    return n >= lo && n <= hi ? static_cast<int32_t>(n) : fallback;
}

uint32_t CallArgs::count(std::string_view key, uint32_t fallback) const {
    const double n = std::trunc(number(key, std::nan("")));
    // A value between -1 and 0 is cut to negative zero, which passes n >= 0 and gives 0.
    return n >= 0 && n <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(n) : fallback;
}

bool CallArgs::flag(std::string_view key) const {
    const Value* v = member(key);
    return v->kind == Value::Kind::Boolean && v->boolean;
}

std::u16string CallArgs::text(std::string_view key) const { return optionalText(key).value_or(std::u16string()); }

std::optional<std::u16string> CallArgs::optionalText(std::string_view key) const {
    const Value* v = member(key);
    if (v->kind != Value::Kind::String) return std::nullopt;
    return v->string;
}

std::vector<std::u16string> CallArgs::texts(std::string_view key) const {
    std::vector<std::u16string> out;
    // A member that is not an array has no items, so the result is then empty.
    for (const Value& item : member(key)->items)
        if (item.kind == Value::Kind::String) out.push_back(item.string);
    return out;
}

CallArgs CallArgs::object(std::string_view key) const {
    const Value* v = member(key);
    // A missing member gives a view of the null value, so lookups can be chained without checks.
    return CallArgs(root_, v->kind == Value::Kind::Object ? v : &nullValue());
}

std::vector<CallArgs> CallArgs::objects(std::string_view key) const {
    std::vector<CallArgs> out;
    for (const Value& item : member(key)->items)
        if (item.kind == Value::Kind::Object) out.push_back(CallArgs(root_, &item));
    return out;
}

std::optional<PageMoment> CallArgs::moment(std::string_view key) const {
    const CallArgs m = object(key);
    if (!m.has("ms")) return std::nullopt;
    const int32_t ymd = m.integer("date"), hhmm = m.integer("time");
    PageMoment out;
    // floor rounds towards the past also before 1970: -1500 ms gives -2, where a plain cast would
    // give -1.
    out.unixSeconds = static_cast<int64_t>(std::floor(m.number("ms") / 1000));
    // Splits the packed digits: 20240315 gives 2024, 3 and 15, and a time of 905 gives 9 and 5.
    out.local = {{ymd / 10000, ymd / 100 % 100, ymd % 100}, hhmm / 100, hhmm % 100};
    return out;
}

std::optional<CalendarDate> CallArgs::date(std::string_view key) const {
    const std::optional<PageMoment> m = moment(key);
    if (!m) return std::nullopt;
    return m->local.date;
}

}  // namespace quillmere::wasm
