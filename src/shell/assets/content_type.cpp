/*
 * Picks the type a served file is sent with. choose_content_type first sniffs the bytes, trying
 * fixed signatures in a set order and taking the first that fits. It falls back to the file name's
 * extension when nothing fits or the name ends in ".svg", and the extension table in turn falls
 * back to text/html.
 */
#include "shell/assets/content_type.hpp"

#include <cstddef>
#include <string_view>
#include <utility>

namespace orvane {

namespace {

using Bytes = std::span<const std::uint8_t>;

bool has_at(Bytes b, std::size_t offset, std::string_view sig) {
  // Too few bytes counts as a miss, so callers may probe any offset without their own bounds
  // check.
  if (b.size() < offset + sig.size()) return false;
  for (std::size_t i = 0; i < sig.size(); ++i)
    if (b[offset + i] != static_cast<std::uint8_t>(sig[i])) return false;
  return true;
}

bool starts_with(Bytes b, std::string_view sig) { return has_at(b, 0, sig); }

// Only a-z change; the tags below are upper case, so the match ignores letter case.
std::uint8_t ascii_upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }

bool is_html(Bytes b) {
  static constexpr std::string_view kTags[] = {
      "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
      "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
  std::size_t i = 0;
  while (i < b.size() && (b[i] == '\t' || b[i] == '\n' || b[i] == '\f' || b[i] == '\r' || b[i] == ' ')) ++i;
  for (std::string_view tag : kTags) {
    // A tag needs one more byte after it, and that byte must be a space or '>': "<p>" and "<P "
    // match, while "<pre>" does not.
    if (b.size() < i + tag.size() + 1) continue;
    bool same = true;
    for (std::size_t k = 0; k < tag.size() && same; ++k)
      same = ascii_upper(b[i + k]) == static_cast<std::uint8_t>(tag[k]);
    std::uint8_t next = b[i + tag.size()];
    if (same && (next == ' ' || next == '>')) return true;
  }
  return false;
}

// "#!" followed by a shell as the interpreter, directly or through env. A
// script for another interpreter ("#!/usr/bin/env node") is not a shell
// script, and must keep the type its name gives it.
bool is_shell_script(Bytes b) {
  if (!starts_with(b, "#!")) return false;
  // Only the first line after "#!" is examined; without a newline, the whole rest is.
  std::string_view line(reinterpret_cast<const char*>(b.data()) + 2, b.size() - 2);
  line = line.substr(0, line.find('\n'));
  auto next_word = [&line]() {
    std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return std::string_view{};
    line.remove_prefix(start);
    std::size_t end = line.find_first_of(" \t\r");
    std::string_view word = line.substr(0, end);
    line.remove_prefix(word.size());
    return word;
  };
  // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole word is kept.
  auto base = [](std::string_view path) { return path.substr(path.rfind('/') + 1); };
  std::string_view interpreter = base(next_word());
  if (interpreter == "env") {
    // Options are skipped, so "#!/usr/bin/env -S bash -e" yields "bash". If only options follow,
    // the interpreter is empty and no shell matches.
    std::string_view arg = next_word();
    while (arg.starts_with('-')) arg = next_word();
    interpreter = base(arg);
  }
  static constexpr std::string_view kShells[] = {"sh",   "bash", "dash", "ash",  "ksh",
                                                 "mksh", "zsh",  "csh",  "tcsh", "yash"};
  for (std::string_view s : kShells)
    if (interpreter == s) return true;
  return false;
}

// A PE image: the DOS header's "MZ" and, where its e_lfanew field points,
// the "PE\0\0" signature. "MZ" alone starts too many texts.
bool is_pe(Bytes b) {
  if (!starts_with(b, "MZ") || b.size() < 0x40) return false;
  // e_lfanew is little-endian: bytes 80 00 00 00 at 0x3C send the check to offset 128.
  std::size_t pe =
      b[0x3C] | (b[0x3D] << 8) | (static_cast<std::size_t>(b[0x3E]) << 16) | (static_cast<std::size_t>(b[0x3F]) << 24);
  return has_at(b, pe, std::string_view("PE\0\0", 4));
}

// "BM" with the header's two reserved 16-bit fields zero.
bool is_bmp(Bytes b) { return starts_with(b, "BM") && has_at(b, 6, std::string_view("\0\0\0\0", 4)) && b.size() >= 14; }

// Requires a zero reserved word, type 1, and a nonzero image count in bytes 4 and 5.
bool is_ico(Bytes b) { return starts_with(b, std::string_view("\0\0\1\0", 4)) && b.size() >= 6 && (b[4] | b[5]) != 0; }

bool is_mp3(Bytes b) {
  if (starts_with(b, "ID3")) return true;
  // An MPEG audio frame header: the 11-bit sync, MPEG-1/2, layer III.
  return b.size() >= 2 && b[0] == 0xFF && (b[1] == 0xFB || b[1] == 0xFA || b[1] == 0xF3 || b[1] == 0xF2);
}

}  // namespace

// The first matching check wins. Binary signatures come before the text checks, HTML, the loosest,
// is tried last, and an empty buffer matches nothing.
std::optional<std::string_view> sniff_content_type(Bytes b) {
  using sv = std::string_view;
  if (starts_with(b, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return "image/gif";
  if (starts_with(b, "\xFF\xD8\xFF")) return "image/jpeg";
  if (starts_with(b, "RIFF") && has_at(b, 8, "WEBP")) return "image/webp";
  if (is_ico(b)) return "image/vnd.microsoft.icon";
  if (is_bmp(b)) return "image/bmp";
  if (starts_with(b, "%PDF-")) return "application/pdf";
  if (starts_with(b, "PK\x03\x04") || starts_with(b, "PK\x05\x06") || starts_with(b, "PK\x07\x08"))
    return "application/zip";
  if (starts_with(b, "\x1F\x8B\x08")) return "application/gzip";
  if (starts_with(b, "wOFF")) return "font/woff";
  if (starts_with(b, "wOF2")) return "font/woff2";
  if (is_mp3(b)) return "audio/mpeg";
  if (starts_with(b, "OggS")) return "audio/ogg";
  // The first four bytes, the box size, may be anything.
  if (has_at(b, 4, "ftyp")) return "video/mp4";
  if (starts_with(b, sv("\0asm", 4))) return "application/wasm";
  if (starts_with(b, "\x7F"
                     "ELF"))
    return "application/x-executable";
  if (is_pe(b)) return "application/vnd.microsoft.portable-executable";
  if (starts_with(b, "<?xml")) return "text/xml";
  if (is_shell_script(b)) return "text/x-shellscript";
  if (is_html(b)) return "text/html";
  return std::nullopt;
}

std::string_view extension_content_type(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"bin", "application/octet-stream"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  };
  std::size_t dot = path.rfind('.');
  // With no dot, the whole path is the extension, and "/dir.v2/file" yields "v2/file". The match
  // is case sensitive, so "CSS" finds nothing.
  std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  // Any unknown or missing extension, such as "gz", is served as text/html.
  return "text/html";
}

std::string_view choose_content_type(std::string_view path, Bytes bytes) {
  // SVG files are never sniffed, so one beginning with "<?xml" stays image/svg+xml instead of
  // text/xml. For other names the bytes win: a ".js" file starting "#!/bin/sh" becomes
  // text/x-shellscript.
  if (!path.ends_with(".svg"))
    if (auto sniffed = sniff_content_type(bytes)) return *sniffed;
  return extension_content_type(path);
}

}  // namespace orvane
