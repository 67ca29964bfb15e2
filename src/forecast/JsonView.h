#pragma once

#include <QString>

#include <simdjson.h>

#include <cstdint>
#include <string_view>

// A read-only view of one element of a parsed schedule file, for the loader
// only. A missing key or a value of another type reads as empty, as the data
// leaves out what does not apply. Valid while the parser holds the file.
namespace mirelto::forecast {

class JsonView {
public:
    JsonView() = default;
    explicit JsonView(simdjson::dom::element e) : m_e(e), m_valid(true) {}

    bool isObject() const { return m_valid && m_e.is_object(); }
    bool isNumber() const { return m_valid && m_e.is_number(); }
    bool has(std::string_view key) const { return (*this)[key].m_valid; }

    // The value of a key of an object; a view of nothing otherwise.
    JsonView operator[](std::string_view key) const {
        if (!isObject())
            return {};
        simdjson::dom::element child;
        if (m_e.get_object().at_key(key).get(child) != simdjson::SUCCESS)
            return {};
        return JsonView(child);
    }

    // The text of a string value, without a copy; empty for anything else.
    std::string_view str() const {
        std::string_view s;
        if (!m_valid || m_e.get_string().get(s) != simdjson::SUCCESS)
            return {};
        return s;
    }
    QString text() const {
        const std::string_view s = str();
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    // A whole number, or the fallback for anything else.
    std::int64_t toInt(std::int64_t fallback) const {
        std::int64_t n = 0;
        if (m_valid && m_e.get_int64().get(n) == simdjson::SUCCESS)
            return n;
        double d = 0;
        // 2.0 is a whole number too; anything past 2^53 is no count of days.
        if (m_valid && m_e.get_double().get(d) == simdjson::SUCCESS && d > -9.0e15 && d < 9.0e15 &&
            d == double(std::int64_t(d)))
            return std::int64_t(d);
        return fallback;
    }
    // An object with no keys (or no object) reads as empty.
    bool isEmptyObject() const { return !isObject() || m_e.get_object().size() == 0; }

    // The elements of an array; nothing when the value is no array.
    class Elements {
    public:
        Elements() = default;
        explicit Elements(simdjson::dom::array a) : m_a(a), m_valid(true) {}
        class Iterator {
        public:
            explicit Iterator(simdjson::dom::array::iterator it) : m_it(it) {}
            JsonView operator*() const { return JsonView(*m_it); }
            Iterator &operator++() {
                ++m_it;
                return *this;
            }
            bool operator!=(const Iterator &other) const { return m_it != other.m_it; }

        private:
            simdjson::dom::array::iterator m_it;
        };
        // An invalid array has no tape to walk: both ends are the same empty iterator.
        Iterator begin() const { return Iterator(m_valid ? m_a.begin() : Raw()); }
        Iterator end() const { return Iterator(m_valid ? m_a.end() : Raw()); }
        bool empty() const { return !m_valid || m_a.size() == 0; }

    private:
        using Raw = simdjson::dom::array::iterator;
        simdjson::dom::array m_a;
        bool m_valid = false;
    };
    Elements elements() const {
        simdjson::dom::array a;
        if (!m_valid || m_e.get_array().get(a) != simdjson::SUCCESS)
            return Elements();
        return Elements(a);
    }

private:
    simdjson::dom::element m_e;
    bool m_valid = false;
};

// "Yes"/"Y" in any case, as the data writes its flags.
inline bool isYes(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    if (s.size() == 1)
        return lower(s[0]) == 'y';
    return s.size() == 3 && lower(s[0]) == 'y' && lower(s[1]) == 'e' && lower(s[2]) == 's';
}

} // namespace mirelto::forecast
