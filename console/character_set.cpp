#include "console/character_set.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>

namespace kelpo {
namespace {

constexpr std::int16_t kNotAGlyph = -1;
constexpr std::int16_t kNotInTheSet = -2;
constexpr std::size_t kLongestCharacter = 8;  // bytes, in any set the C library knows

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool mentionsUtf8(std::string_view text) {
  const std::string lower = lowerCase(text);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

using GlyphTable = std::array<std::string, 256>;

// Each code page byte's glyph as the set writes it; an empty string where the set lacks it.
template <typename Encode>
std::shared_ptr<const GlyphTable> glyphTableOf(Encode encode) {
  auto table = std::make_shared<GlyphTable>();
  for (int byte = 0; byte < 256; ++byte) {
    (*table)[byte] = encode(glyphOf(static_cast<std::uint8_t>(byte)));
  }
  return table;
}

// One open iconv conversion, closed with its owner.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (ok()) iconv_close(cd_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole input converted from the initial state back to it, or the errno that
  // stopped it (EILSEQ: not in the set; EINVAL: the input ends inside a character).
  struct Result {
    int error = 0;
    std::string output;
  };
  Result convert(std::string_view input) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string in(input);
    char out[64];
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      return {errno, {}};
    }
    if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      return {errno, {}};
    }
    return {0, std::string(out, sizeof out - outLeft)};
  }

 private:
  iconv_t cd_;
};

// The glyph in the set iconv converts to, or nothing. Only an encoding that reads back as
// the same glyph: EUC-JP, say, writes the yen sign as a backslash, which would type back
// as one.
std::string encodedGlyph(IconvHandle& fromUtf8, IconvHandle& toUtf8, char32_t glyph) {
  std::string utf8;
  appendUtf8(utf8, glyph);
  IconvHandle::Result encoded = fromUtf8.convert(utf8);
  const bool control = std::any_of(encoded.output.begin(), encoded.output.end(), [](char c) {
    return isAsciiControl(static_cast<std::uint8_t>(c));
  });
  const bool exact = encoded.error == 0 && !encoded.output.empty() && !control &&
                     toUtf8.convert(encoded.output).output == utf8;
  return exact ? std::move(encoded.output) : std::string();
}

// One whole UTF-8 character, when the text is exactly one.
std::optional<char32_t> characterOfUtf8(std::string_view text) {
  const Utf8Step step = decodeUtf8(text);
  if (step.status != Utf8Step::kComplete || step.length != text.size()) return std::nullopt;
  return step.character;
}

CharacterSet::Typed typedOfUtf8(std::string_view bytes) {
  using Typed = CharacterSet::Typed;
  const Utf8Step step = decodeUtf8(bytes);
  switch (step.status) {
    case Utf8Step::kComplete:
      return {Typed::kComplete, byteOfGlyph(step.character), step.length, step.character};
    case Utf8Step::kIncomplete:
      return {Typed::kIncomplete, std::nullopt, 0, 0};
    case Utf8Step::kInvalid:
      break;
  }
  return {Typed::kInvalid, std::nullopt, step.length, 0};
}

const char* firstNamed(const LocaleNames& names) {
  for (const char* name : {names.lcAll, names.lcCtype, names.lang}) {
    if (name != nullptr && *name != '\0') return name;
  }
  return nullptr;
}

// "de_DE.ISO-8859-1@euro" names ISO-8859-1.
std::string_view codesetOfName(std::string_view name) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view rest = name.substr(dot + 1);
  return rest.substr(0, rest.find('@'));
}

// Whether a locale name's codeset is UTF-8, in the spellings locale names use.
bool namesUtf8(std::string_view codeset) {
  const std::string lower = lowerCase(codeset);
  return lower == "utf-8" || lower == "utf8";
}

// The character set of the installed locale, or nothing when it is not installed. The
// process's own locale is put back at once: the program runs in "C" throughout. (A
// locale object of its own, from newlocale, would spare that, but glibc leaks LOCPATH's
// copy for each one.)
std::optional<std::string> codesetOfLocale(const char* name) {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  std::optional<std::string> codeset;
  if (std::setlocale(LC_CTYPE, name) != nullptr) codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());
  return codeset;
}

}  // namespace

// A multi-byte set other than UTF-8 (EUC-JP, GB18030, ...): each typed character is
// converted on its own.
struct CharacterSet::Decoder {
  explicit Decoder(const std::string& set) : toUtf8("UTF-8", set.c_str()) {}
  IconvHandle toUtf8;

  // The shortest start of the bytes that is one whole character.
  Typed decode(std::string_view bytes) {
    for (std::size_t length = 1; length <= std::min(bytes.size(), kLongestCharacter); ++length) {
      const IconvHandle::Result decoded = toUtf8.convert(bytes.substr(0, length));
      if (decoded.error == EINVAL) continue;
      const auto character = decoded.error == 0 ? characterOfUtf8(decoded.output) : std::nullopt;
      if (!character) return {};
      return {Typed::kComplete, byteOfGlyph(*character), length, *character};
    }
    if (bytes.size() < kLongestCharacter) return {Typed::kIncomplete, std::nullopt, 0, 0};
    return {};
  }
};

LocaleNames LocaleNames::ofEnvironment() {
  return {std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")};
}

CharacterSet CharacterSet::utf8() {
  static const auto glyphs = glyphTableOf([](char32_t glyph) {
    std::string utf8;
    appendUtf8(utf8, glyph);
    return utf8;
  });
  CharacterSet set;
  set.name_ = "UTF-8";
  set.utf8_ = true;
  set.glyphs_ = glyphs;
  return set;
}

CharacterSet CharacterSet::asciiPictures() {
  static const auto glyphs = glyphTableOf([](char32_t glyph) {
    return glyph >= 0x20 && glyph < 0x7F ? std::string(1, static_cast<char>(glyph)) : std::string();
  });
  CharacterSet set;
  set.name_ = "ASCII pictures";
  set.pictures_ = true;
  set.glyphs_ = glyphs;
  return set;
}

std::optional<CharacterSet> CharacterSet::named(std::string_view codeset) {
  if (codeset.empty()) return std::nullopt;
  const std::string name(codeset);
  if (namesUtf8(name)) return utf8();
  IconvHandle fromUtf8(name.c_str(), "UTF-8");
  IconvHandle toUtf8("UTF-8", name.c_str());
  if (!fromUtf8.ok() || !toUtf8.ok()) return std::nullopt;

  auto glyphs = glyphTableOf([&](char32_t glyph) { return encodedGlyph(fromUtf8, toUtf8, glyph); });

  auto typed = std::make_shared<std::array<ByteMeaning, 256>>();
  bool singleByte = true;
  for (int byte = 0; byte < 256; ++byte) {
    const IconvHandle::Result decoded = toUtf8.convert(std::string(1, static_cast<char>(byte)));
    if (decoded.error == EINVAL) singleByte = false;
    const auto character = decoded.error == 0 ? characterOfUtf8(decoded.output) : std::nullopt;
    if (!character) continue;  // not a character of the set
    const auto mapped = byteOfGlyph(*character);
    (*typed)[byte] = {static_cast<std::int16_t>(mapped ? *mapped : kNotAGlyph), *character};
  }

  CharacterSet set;
  set.name_ = name;
  set.glyphs_ = std::move(glyphs);
  if (singleByte) {
    set.typedBytes_ = std::move(typed);
  } else {
    set.decoder_ = std::make_shared<Decoder>(name);
    if (!set.decoder_->toUtf8.ok()) return std::nullopt;
  }
  return set;
}

CharacterSet CharacterSet::ofLocale(PlainLocale plain) {
  return ofLocale(LocaleNames::ofEnvironment(), plain);
}

CharacterSet CharacterSet::ofLocale(const LocaleNames& names, PlainLocale plain) {
  const CharacterSet plainSet = plain == PlainLocale::kUtf8 ? utf8() : asciiPictures();
  const char* name = firstNamed(names);
  if (name == nullptr || std::string_view(name) == "C" || std::string_view(name) == "POSIX") {
    return plainSet;
  }
  // The C library loads a locale only where its files' set is the one its name gives, so
  // a name that says UTF-8 means UTF-8 installed or not. Asking would map the locale's
  // character tables, over 100 KiB of them, for an answer already known.
  if (namesUtf8(codesetOfName(name))) return utf8();
  if (const auto codeset = codesetOfLocale(name)) {
    if (mentionsUtf8(*codeset)) return utf8();
    return named(*codeset).value_or(plainSet);
  }
  if (mentionsUtf8(name)) return utf8();
  return named(codesetOfName(name)).value_or(plainSet);
}

std::optional<std::string_view> CharacterSet::glyph(std::uint8_t byte) const {
  const std::string& encoded = (*glyphs_)[byte];
  if (encoded.empty()) return std::nullopt;
  return encoded;
}

void CharacterSet::appendGlyph(std::string& out, std::uint8_t byte) const {
  const std::string& encoded = (*glyphs_)[byte];
  if (encoded.empty()) {
    out += asciiStandIn(byte);
  } else {
    out += encoded;
  }
}

std::string CharacterSet::glyphs(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) appendGlyph(out, static_cast<std::uint8_t>(c));
  return out;
}

std::string CharacterSet::streamText(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    if (c == '\r' || c == '\n') {
      out += c;
    } else {
      appendGlyph(out, static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

CharacterSet::Typed CharacterSet::decode(std::string_view bytes) const {
  if (bytes.empty()) return {Typed::kIncomplete, std::nullopt, 0, 0};
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead >= 0x20 && lead < 0x7F && !decoder_) return {Typed::kComplete, lead, 1, lead};
  if (utf8_) return typedOfUtf8(bytes);
  if (typedBytes_) {
    const ByteMeaning meaning = (*typedBytes_)[lead];
    if (meaning.codePageByte == kNotInTheSet) return {};
    const auto byte = meaning.codePageByte == kNotAGlyph
                          ? std::nullopt
                          : std::optional(static_cast<std::uint8_t>(meaning.codePageByte));
    return {Typed::kComplete, byte, 1, meaning.character};
  }
  if (decoder_) return decoder_->decode(bytes);
  // The pictures: ASCII alone.
  return {};
}

std::optional<std::string> CharacterSet::codePageBytes(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    if (isAsciiControl(static_cast<std::uint8_t>(text[0]))) return std::nullopt;
    const Typed typed = decode(text);
    if (typed.status != Typed::kComplete || !typed.byte) return std::nullopt;
    out += static_cast<char>(*typed.byte);
    text.remove_prefix(typed.length);
  }
  return out;
}

}  // namespace kelpo
