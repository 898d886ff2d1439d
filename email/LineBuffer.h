// A line of the mail reader with a fixed capacity: text that would not fit
// is not stored (the buffer keeps what it held), so no header, boundary or
// name can grow without bound. A view (start, end) over the bytes lets a
// line be trimmed without copying.
#pragma once

#include <string>
#include <string_view>

class LineBuffer
{
public:
    explicit LineBuffer(size_t capacity) : m_nCapacity(capacity) {}

    size_t Capacity() const { return m_nCapacity; }
    // Room for the text and a terminating zero, as the fixed arrays had.
    bool Fits(size_t size) const { return size < m_nCapacity; }

    bool Assign(std::string_view text)
    {
        if (!Fits(text.size()))
            return false;
        m_text.assign(text);
        m_nStart = 0;
        return true;
    }
    bool Append(std::string_view text)
    {
        const std::string_view view = View();
        if (!Fits(view.size() + text.size()))
            return false;
        m_text.erase(0, m_nStart);
        m_text.resize(view.size());
        m_text.append(text);
        m_nStart = 0;
        return true;
    }
    void Clear()
    {
        m_text.clear();
        m_nStart = 0;
    }

    // The storage a line is read into; call Reset after filling it.
    std::string& Storage() { return m_text; }
    void Reset() { m_nStart = 0; }

    std::string_view View() const
    {
        return std::string_view(m_text).substr(m_nStart);
    }
    bool IsEmpty() const { return View().empty(); }

    // Drops tab, line feed, form feed, carriage return and space at both ends.
    void Trim()
    {
        size_t end = m_text.size();
        while (end > m_nStart && IsBlank(m_text[end - 1]))
            --end;
        m_text.resize(end);
        while (m_nStart < m_text.size() && IsBlank(m_text[m_nStart]))
            ++m_nStart;
    }
    void TrimRight()
    {
        size_t end = m_text.size();
        while (end > m_nStart && IsBlank(m_text[end - 1]))
            --end;
        m_text.resize(end);
    }

    // The view's length equals the name's and they match in lower case (the
    // name is given in lower case).
    bool EqualsNoCase(std::string_view lowerName) const { return EqualsNoCase(View(), lowerName); }
    bool StartsWith(std::string_view text) const { return View().starts_with(text); }
    bool EqualBytes(std::string_view text) const { return View() == text; }

    static bool IsBlank(char c)
    {
        return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
    }
    static bool EqualsNoCase(std::string_view text, std::string_view lowerName)
    {
        if (text.size() != lowerName.size())
            return false;
        for (size_t i = 0; i < text.size(); ++i)
        {
            char c = text[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != lowerName[i])
                return false;
        }
        return true;
    }
    // The text without the line end it was read with (CR LF, LF or CR).
    static std::string_view WithoutLineEnd(std::string_view text)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        return text;
    }
    static std::string_view Trimmed(std::string_view text)
    {
        while (!text.empty() && IsBlank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && IsBlank(text.back()))
            text.remove_suffix(1);
        return text;
    }

private:
    size_t m_nCapacity;
    std::string m_text;
    size_t m_nStart = 0;
};
