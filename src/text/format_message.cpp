/*
 * Fills a format's "%N" and "{}" placeholders from argument texts given either as a vector of
 * strings or as the typed front ends' argument_text_t array. Two small adapters give both sources
 * the same size() and operator[] returning a string_view, so one template, format_texts, does the
 * scanning. While scanning it records which arguments were used in a bitset local to the call,
 * then appends a note listing unused arguments. Any std::exception during formatting is turned
 * into the format followed by the error text.
 */
#include "text/format_message.h"

#include <bitset>
#include <cstdint>
#include <string_view>

#include "text/format_text.h"

namespace util {

namespace {

// Arguments beyond this count have no used flag and no note; with more arguments than this the
// note is dropped altogether.
constexpr std::size_t kFlaggedArguments = 256;

// One flag per argument index below kFlaggedArguments, kept in the call's own storage.
class used_flags_t {
 public:
  // Indices from 256 up are ignored, and test reports them as unused.
  void set(std::size_t index) {
    if (index < kFlaggedArguments) m_flags.set(index);
  }
  bool test(std::size_t index) const { return index < kFlaggedArguments && m_flags.test(index); }
  std::size_t count() const { return m_flags.count(); }

 private:
  std::bitset<kFlaggedArguments> m_flags;
};

// The argument texts of the vector entry and of the typed front ends, seen alike.
class vector_texts_t {
 public:
  // Only a reference is held, so the vector must outlive the adapter.
  explicit vector_texts_t(const std::vector<std::string>& texts) : m_texts(texts) {}
  std::size_t size() const { return m_texts.size(); }
  std::string_view operator[](std::size_t index) const { return m_texts[index]; }

 private:
  const std::vector<std::string>& m_texts;
};

class argument_texts_t {
 public:
  argument_texts_t(const detail::argument_text_t* texts, std::size_t count)
      : m_texts(texts), m_count(count) {}
  std::size_t size() const { return m_count; }
  std::string_view operator[](std::size_t index) const { return m_texts[index].view(); }

 private:
  const detail::argument_text_t* m_texts;
  std::size_t m_count;
};

template <class Texts>
void append_skipped_note(std::string& result, const Texts& args, const used_flags_t& used) {
  // Example: "Done" gets "Done. Skipped arguments: [b];", while text already ending in '.' gets no
  // second one and empty text gets no period.
  if (!result.empty() && result.back() != '.') result += '.';
  std::string list;
  // Only the list building is guarded here; a failure while appending to result reaches the
  // handler in format_texts.
  try {
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (used.test(i)) continue;
      list += '[';
      list += args[i];
      list += "];";
    }
  } catch (const std::exception&) {
    // The note still says that arguments were skipped, only without them.
    list.clear();
  }
  result += " Skipped arguments: ";
  result += list;
}

std::string error_text(const char* format, std::size_t length, const std::exception& e) {
  try {
    return format_message_error_text(std::string(format, length), e);
  } catch (const std::exception&) {
    return std::string();
  }
}

// The formatter itself, over either kind of argument texts.
template <class Texts>
std::string format_texts(const char* format, std::size_t length, const Texts& args) {
  try {
    const std::size_t count = args.size();
    // With no arguments nothing is scanned: placeholders stay, and no note is added.
    if (count == 0) return std::string(format, length);

    // Format length plus all argument lengths, only a capacity hint.
    std::size_t reserve = length;
    for (std::size_t i = 0; i < count; ++i) reserve += args[i].size();
    std::string result;
    result.reserve(reserve);

    used_flags_t used;
    std::size_t brace_counter = 0;
    const char* const end = format + length;
    const char* pos = format;
    while (pos != end) {
      const char* run = pos;
      while (run != end && *run != '%' && !(*run == '{' && run + 1 != end && run[1] == '}')) ++run;
      result.append(pos, run);
      pos = run;
      if (pos == end) break;

      if (*pos == '{') {
        // "{}" counts on its own, apart from "%N": "%2 {}" with arguments a and b gives "b a", and
        // a "{}" past the last argument stays "{}".
        const std::size_t k = brace_counter++;
        if (k < count) {
          result += args[k];
          used.set(k);
        } else {
          result += "{}";
        }
        pos += 2;
        continue;
      }

      std::int64_t n = 0;
      // The number may have leading white space and a sign, so "% 1" consumes " 1"; consumed
      // counts from the character after '%'.
      const std::size_t consumed = detail::read_placeholder_number(pos + 1, end, n);
      if (consumed == 0) {
        result += '%';
        ++pos;
        continue;
      }
      const bool in_range = n >= 1 && static_cast<std::uint64_t>(n) <= count;
      if (in_range) {
        result += args[static_cast<std::size_t>(n - 1)];
        used.set(static_cast<std::size_t>(n - 1));
      } else if (n < 1 || static_cast<std::uint64_t>(n) != count + 1) {
        result.append(pos, pos + 1 + consumed);
      }
      // N one past the last argument inserts nothing and marks nothing.
      pos += 1 + consumed;
    }

    // Example: "%1" with arguments a and b gives "a. Skipped arguments: [b];".
    if (count <= kFlaggedArguments && used.count() < count) append_skipped_note(result, args, used);
    return result;
  } catch (const std::exception& e) {
    return error_text(format, length, e);
  }
}

}  // namespace

std::string format_message(const char* format, std::size_t length, const std::vector<std::string>& args) {
  return format_message_impl(format, length, args);
}

std::string format_message_impl(const char* format, std::size_t length,
                                const std::vector<std::string>& args) {
  return format_texts(format, length, vector_texts_t(args));
}

std::string format_message_error_text(const std::string& format, const std::exception& e) {
  try {
    std::string text = format;
    text += ". Message format error: [";
    text += e.what();
    text += ']';
    return text;
  } catch (const std::exception&) {
    return std::string();
  }
}

namespace detail {

// texts may be null only with count 0, which returns before any index is read.
std::string format_message_texts(const char* format, std::size_t length, const argument_text_t* texts,
                                 std::size_t count) {
  return format_texts(format, length, argument_texts_t(texts, count));
}

}  // namespace detail

}  // namespace util
