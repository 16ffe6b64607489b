// The rules under the serving path: path normalisation, key formation,
// UTF-8 repair and content types.
#include <gtest/gtest.h>

#include <string>

#include "shell/assets/content_type.hpp"
#include "shell/assets/request_path.hpp"
#include "unit/assets_fixture.hpp"

namespace orvane {
namespace {

using test::bytes_of;
using test::read_dist_file;
using namespace std::string_view_literals;

// Each raw path goes through normalise_request_path. An empty raw path or a lone "/" becomes
// "index.html". One "/" is cut from each end, so "/a//" keeps a trailing one. A "%" is decoded
// only when two hex digits follow it, so "%", "%4" and "%g1" stay as they are. "/%%41" shows that
// a bad "%" is kept and the next "%" is still decoded. A decoded zero byte survives, while a
// decoded byte that is not valid UTF-8, as from "%FF", comes out as the replacement sequence.
TEST(AssetPath, Normalisation) {
  struct Case {
    std::string_view raw, path;
  } cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"//", ""},  // one "/" cut at each end
      {"/a/", "a"},
      {"/a//", "a/"},
      {"a", "a"},
      {"//app.js", "/app.js"},
      {"/%73tyles.css", "styles.css"},
      {"/%2Fx", "/x"},  // the leading "/" is removed after decoding
      {"/x%2F", "x/"},  // the trailing one before
      {"/%", "%"},
      {"/%4", "%4"},
      {"/%g1", "%g1"},
      {"/%%41", "%A"},
      {"/%41%42%4a%4B", "ABJK"},
      {"/%00", std::string_view("\0", 1)},
      {"/%C3%A9", "\xC3\xA9"},
      {"/%FF", "\xEF\xBF\xBD"},
  };
  // The raw text is streamed after the check so that a failure names its case.
  for (const Case& c : cases) EXPECT_EQ(normalise_request_path(c.raw), c.path) << c.raw;
}

// A well-formed start that is cut short, whether by a plain byte or by the end of input, gives one
// replacement for the whole fragment. A lead whose first two bytes can never begin valid UTF-8
// (the overlong, surrogate and too-large rows) gives one replacement per byte. Good bytes around a
// bad one, as in "a\xFF" "b", are kept.
TEST(AssetPath, Utf8Replacement) {
  struct Case {
    std::string_view in, out;
    // clang-format off
  } cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // 2, 3 and 4 bytes
      {"\x80", "\xEF\xBF\xBD"},                                                    // lone continuation
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                    // overlong lead
      {"\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                    // overlong 3-byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                    // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},    // past U+10FFFF
      {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},                                        // cut short: one U+FFFD
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},                                            // cut at the end
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(utf8_with_replacement(c.in), c.out);
}

// asset_key puts "/" in front, turns "\\" into "/", folds repeated "/" and "." parts, and drops a
// trailing "/". It keeps ".." and other dotted names as ordinary parts. A drive letter with ":" at
// the front, or a "\\\\server\\share" prefix, takes the place of the leading "/". For example,
// "C:\\dir\\app.js" gives "C:/dir/app.js" and "c:app.js" gives "c:/app.js".
TEST(AssetPath, KeyFormation) {
  struct Case {
    std::string_view text, key;
  } cases[] = {
      {"index.html", "/index.html"},
      {"", "/"},
      {"/", "/"},
      {"./", "/"},
      {"a//b", "/a/b"},
      {"a/./b/.", "/a/b"},
      {"a\\b", "/a/b"},
      {"/a/", "/a"},
      {"..", "/.."},
      {"a/../b", "/a/../b"},
      {"...", "/..."},
      {".a", "/.a"},
      {"C:", "C:"},
      {"C:/app.js", "C:/app.js"},
      {"c:app.js", "c:/app.js"},
      {"C:\\dir\\app.js", "C:/dir/app.js"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\\\server\\share\\app.js", "\\\\server\\share/app.js"},
      {"\\\\server", "/server"},  // no share name: not a designation
      {"1:x", "/1:x"},            // a drive is a letter
      {"a/C:/x", "/a/C:/x"},      // only at the front
  };
  for (const Case& c : cases) EXPECT_EQ(asset_key(c.text), c.key) << c.text;
}

// Each case holds only the leading bytes the sniffer needs. The sv literals keep embedded zero
// bytes, which a const char* would cut at the first one.
TEST(AssetContentType, SniffedSignatures) {
  struct Case {
    std::string_view bytes, type;
  } cases[] = {
      {"\x89PNG\r\n\x1A\n\0\0"sv, "image/png"},
      {"GIF89a.."sv, "image/gif"},
      {"GIF87a.."sv, "image/gif"},
      {"\xFF\xD8\xFF\xE0"sv, "image/jpeg"},
      {"RIFF\x10\0\0\0WEBPVP8 "sv, "image/webp"},
      {"\0\0\1\0\1\0"sv, "image/vnd.microsoft.icon"},
      {"BM\x36\0\0\0\0\0\0\0\x36\0\0\0"sv, "image/bmp"},
      {"%PDF-1.7"sv, "application/pdf"},
      {"PK\x03\x04"sv, "application/zip"},
      {"\x1F\x8B\x08\0"sv, "application/gzip"},
      {"wOFF\0\1"sv, "font/woff"},
      {"wOF2\0\1"sv, "font/woff2"},
      {"ID3\x04"sv, "audio/mpeg"},
      {"\xFF\xFB\x90"sv, "audio/mpeg"},
      {"OggS\0\2"sv, "audio/ogg"},
      {"\0\0\0\x18"
       "ftypmp42"sv,
       "video/mp4"},
      {"\0asm\1\0\0\0"sv, "application/wasm"},
      {"\x7F"
       "ELF\2\1"sv,
       "application/x-executable"},
      {"<?xml version=\"1.0\"?>"sv, "text/xml"},
      {"#!/bin/sh\necho"sv, "text/x-shellscript"},
      {"#! /usr/bin/env bash\n"sv, "text/x-shellscript"},
      {"#!/usr/bin/env -S zsh -f\n"sv, "text/x-shellscript"},
  };
  for (const Case& c : cases) {
    // The type is traced rather than the bytes, because most signatures are not printable.
    SCOPED_TRACE(c.type);
    EXPECT_EQ(sniff_content_type(bytes_of(c.bytes)), c.type);
  }
  // A PE image is "MZ" with "PE\0\0" where the DOS header points.
  std::vector<std::uint8_t> pe(0x84, 0);
  // The vector is 0x84 bytes, exactly 0x80 plus four, and its zero fill already supplies the two
  // zero bytes after "PE". Offset 0x3C holds the pointer to 0x80.
  pe[0] = 'M', pe[1] = 'Z', pe[0x3C] = 0x80;
  // With only "MZ" and the pointer in place, and nothing at 0x80, no type is given.
  EXPECT_FALSE(sniff_content_type(pe));
  pe[0x80] = 'P', pe[0x81] = 'E';
  EXPECT_EQ(sniff_content_type(pe), "application/vnd.microsoft.portable-executable");
}

// Leading space, tab, CR, LF and form feed are skipped, but not vertical tab. What follows is
// matched without regard to case against a doctype naming html, a comment opener, or one of a
// fixed set of tag names followed by a space or ">". Tags outside that set, such as abbr, h2 and
// span, give nothing.
TEST(AssetContentType, HtmlRule) {
  struct Case {
    std::string_view bytes;
    bool html;
  } cases[] = {
      {"<!DOCTYPE html>\r\n<html>", true},
      {"<!doctype HTML >", true},
      {" \t\r\n\f<html>", true},
      {"<HEAD>", true},
      {"<script src=x>", true},
      {"<iframe>", true},
      {"<h1>", true},
      {"<div class=a>", true},
      {"<font>", true},
      {"<table>", true},
      {"<a href=x>", true},
      {"<style>", true},
      {"<title>", true},
      {"<b>", true},
      {"<body>", true},
      {"<br>", true},
      {"<p>", true},
      {"<!-- x -->", true},
      {"<!-->", true},
      {"<html", false},  // needs a space or ">" after the tag
      {"<htmlx>", false},
      {"<abbr>", false},
      {"<h2>", false},
      {"<span>", false},
      {"<!DOCTYPE svg>", false},
      {"\v<html>", false},  // vertical tab is not skipped
      {"x<html>", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // sniff_content_type returns an empty result when nothing matches, so EXPECT_FALSE checks for
    // "no type" rather than for an empty string.
    const auto type = sniff_content_type(bytes_of(c.bytes));
    if (c.html)
      EXPECT_EQ(type, "text/html") << c.bytes;
    else
      EXPECT_FALSE(type) << c.bytes;
  }
}

// CSS and JavaScript carry no signature. A shebang line is recognised only for the shell
// interpreters listed in SniffedSignatures, so node and python3 scripts get no type. The bare
// prefixes "MZ" and "BM" are not enough on their own.
TEST(AssetContentType, TextsWithoutSignatureAreNotRecognised) {
  for (const char* name : {"styles.css", "app.js"}) EXPECT_FALSE(sniff_content_type(read_dist_file(name))) << name;
  for (std::string_view text : {"body { margin: 0 }", "'use strict';", "#!/usr/bin/env node\nconsole.log(1)",
                                "#!/usr/bin/python3\n", "MZ is a text", "BMW", "plain text"})
    EXPECT_FALSE(sniff_content_type(bytes_of(text))) << text;
}

// The lookup takes the text after the last "." (or the whole path when there is none) and matches
// it against the table with case kept. Anything not in the table gives "text/html". For example,
// "a.b/css" yields "b/css" and "dir/js" yields "dir/js"; neither is a table entry. "a.tar.js"
// yields "js".
TEST(AssetContentType, ExtensionTable) {
  struct Case {
    std::string_view path, type;
  } cases[] = {
      {"a.bin", "application/octet-stream"},
      {"a.css", "text/css"},
      {"a.less", "text/css"},
      {"a.sass", "text/css"},
      {"a.styl", "text/css"},
      {"a.csv", "text/csv"},
      {"a.html", "text/html"},
      {"a.ico", "image/vnd.microsoft.icon"},
      {"a.js", "text/javascript"},
      {"a.mjs", "text/javascript"},
      {"a.json", "application/json"},
      {"a.jsonld", "application/ld+json"},
      {"a.mp4", "video/mp4"},
      {"a.rtf", "application/rtf"},
      {"a.svg", "image/svg+xml"},
      {"a.txt", "text/plain"},
      {"a.png", "text/html"},
      {"a.CSS", "text/html"},  // with case
      {"css", "text/css"},     // no ".": the whole path
      {"dir/js", "text/html"},
      {"a.b/css", "text/html"},  // what follows the last "." may hold a "/"
      {"a/b.css", "text/css"},
      {"a.tar.js", "text/javascript"},
      {"a.", "text/html"},
  };
  for (const Case& c : cases) EXPECT_EQ(extension_content_type(c.path), c.type) << c.path;
}

// A sniffed type beats the extension, except when the extension gives "image/svg+xml", which
// stands even against a PNG signature. Without a signature, the extension's type is used.
TEST(AssetContentType, Choice) {
  const auto page = bytes_of("<!DOCTYPE html>");
  EXPECT_EQ(choose_content_type("x.css", page), "text/html");
  EXPECT_EQ(choose_content_type("x.svg", page), "image/svg+xml");
  EXPECT_EQ(choose_content_type("x.svg", bytes_of("\x89PNG\r\n\x1A\n")), "image/svg+xml");
  EXPECT_EQ(choose_content_type("x.css", bytes_of("a{}")), "text/css");
  EXPECT_EQ(choose_content_type("x.txt", bytes_of("a")), "text/plain");
}

}  // namespace
}  // namespace orvane
