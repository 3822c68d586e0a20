/*
 * Picks the image kind from the end of the file name, ignoring case, and falls back on the
 * caller's choice.
 */
#include "disk/image_kind.h"

#include <algorithm>
#include <cctype>

namespace sx::disk {

namespace {

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) {
                      // The casts matter: tolower is undefined for negative values other than EOF,
                      // which a plain char can hold.
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

ImageKind ImageKindOfName(const std::string& path, ImageKind otherwise) {
  if (EndsWithNoCase(path, ".sav")) return ImageKind::kSaved;
  if (EndsWithNoCase(path, ".img")) return ImageKind::kRaw;
  return otherwise;
}

}  // namespace sx::disk
