#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cipher/password_seeds.h"
#include "support/keystream_reference.h"

namespace kelvane::testing {

// Small files of the types the password search knows, made whole enough for their structure to
// show.
inline std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

inline std::vector<std::uint8_t> SamplePdf() {
  return Bytes(
      "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n");
}

inline std::vector<std::uint8_t> SamplePng() {
  std::vector<std::uint8_t> png = Bytes(std::string_view(
      "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0\x90\x91\x68\x36", 33));
  for (int i = 0; i < 64; ++i) png.push_back(static_cast<std::uint8_t>(i * 37));
  return png;
}

// A GIF89a of one pixel: two colours, a graphic control extension, the image, the trailer.
inline std::vector<std::uint8_t> SampleGif() {
  std::vector<std::uint8_t> gif =
      Bytes(std::string_view("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xFF\xFF\xFF!\xF9\x04\x01\0\0\0\0"
                             ",\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                             43));
  for (int i = 0; i < 48; ++i) gif.push_back(static_cast<std::uint8_t>(i * 11));
  return gif;
}

// GIF87a, with a global colour table of two entries before the image descriptor.
inline std::vector<std::uint8_t> SampleGif87a() {
  std::vector<std::uint8_t> gif =
      Bytes(std::string_view("GIF87a\x10\0\x10\0\x80\0\0\0\0\0\xFF\xFF\xFF,\0\0\0\0\x10\0\x10\0\0"
                             "\x02\x08\x84\x8F\xA9\xCB\xED\x0F\x63\x2B\0;",
                             41));
  for (int i = 0; i < 48; ++i) gif.push_back(static_cast<std::uint8_t>(i * 13));
  return gif;
}

// An ID3v2.4 tag holding a title frame, then the first MPEG audio frame.
inline std::vector<std::uint8_t> SampleMp3() {
  std::vector<std::uint8_t> mp3 = Bytes(
      std::string_view("ID3\x04\0\0\0\0\0\x12TIT2\0\0\0\x08\0\0\x03Minutes\xFF\xFB\x90\x64", 32));
  for (int i = 0; i < 48; ++i) mp3.push_back(static_cast<std::uint8_t>(i * 23));
  return mp3;
}

inline std::vector<std::uint8_t> SampleJpeg() {
  std::vector<std::uint8_t> jpeg = Bytes(std::string_view(
      "\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xFF\xDB\0\x04\x01\x02\xFF\xDA\0\x02",
      32));
  for (int i = 0; i < 48; ++i) jpeg.push_back(static_cast<std::uint8_t>(i * 29));
  return jpeg;
}

// A Word document's compound file: its header (version 3, 512-byte sectors), one FAT sector, the
// directory with "Root Entry" and "WordDocument", then Russian text in code page 1251.
inline std::vector<std::uint8_t> SampleWordDocument() {
  std::vector<std::uint8_t> doc(3 * 512, 0);
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) doc[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  const std::string_view signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  std::copy(signature.begin(), signature.end(), doc.begin());
  const std::uint8_t versions[] = {0x3E, 0, 3, 0, 0xFE, 0xFF, 9, 0, 6, 0};
  std::copy(std::begin(versions), std::end(versions), doc.begin() + 24);
  put32(44, 1);  // FAT sectors
  put32(48, 1);  // the directory's first sector
  put32(56, 4096);
  put32(60, 0xFFFFFFFE);
  put32(68, 0xFFFFFFFE);
  for (std::size_t i = 0; i < 109; ++i) put32(76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
  for (std::size_t i = 0; i < 128; ++i)
    put32(512 + 4 * i, i == 0 ? 0xFFFFFFFD : i == 1 ? 0xFFFFFFFE : 0xFFFFFFFF);
  auto entry = [&](std::size_t at, std::string_view name, std::uint8_t type) {
    for (std::size_t i = 0; i < name.size(); ++i)
      doc[at + 2 * i] = static_cast<std::uint8_t>(name[i]);
    doc[at + 64] = static_cast<std::uint8_t>(2 * (name.size() + 1));
    doc[at + 66] = type;
  };
  entry(1024, "Root Entry", 5);
  entry(1024 + 128, "WordDocument", 2);
  // "Протокол собрания. " in code page 1251.
  const std::string_view minutes(
      "\xCF\xF0\xEE\xF2\xEE\xEA\xEE\xEB \xF1\xEE\xE1\xF0\xE0\xED\xE8\xFF. ");
  for (int i = 0; i < 40; ++i) doc.insert(doc.end(), minutes.begin(), minutes.end());
  return doc;
}

inline std::vector<std::uint8_t> SampleText() {
  return Bytes(
      "Minutes of the meeting of 3 March: the budget for the new roof was agreed, and the "
      "garden party moves to June. Next meeting in April.\n");
}

// Text of about `size` bytes: far more than the bytes the search compares.
inline std::vector<std::uint8_t> LongText(std::size_t size) {
  std::vector<std::uint8_t> text;
  for (int line = 1; text.size() < size; ++line) {
    const std::string next = "Line " + std::to_string(line) + " of the minutes, as agreed.\n";
    text.insert(text.end(), next.begin(), next.end());
  }
  return text;
}

// `count` bytes of the alphabet, drawn by `random`.
inline std::string RandomPassword(std::mt19937& random, std::size_t count,
                                  const std::vector<std::uint8_t>& alphabet) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string password;
  for (std::size_t i = 0; i < count; ++i)
    password.push_back(static_cast<char>(alphabet[pick(random)]));
  return password;
}

inline std::vector<std::uint8_t> EncryptedWith(std::vector<std::uint8_t> plain,
                                               const std::string& password) {
  for (const std::int32_t seed : PasswordSeeds(password)) plain = XorWith(std::move(plain), seed);
  return plain;
}

}  // namespace kelvane::testing
