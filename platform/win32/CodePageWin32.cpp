// Windows code pages: the system's ANSI (CP_ACP) and OEM (CP_OEMCP) code pages.
#include <windows.h>
#include <climits>
#include "platform/CodePage.h"

namespace {

int ClampSize(size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

// src (code page `from`) -> dst (code page `to`) through UTF-16. The source is decoded into
// a buffer of our own first, so src and dst may be the same buffer.
bool Recode(UINT from, UINT to, const char* src, char* dst, size_t dstSize) {
  if (dstSize == 0) return false;
  WideChar wide[4 * kPathCapacity];
  int n = MultiByteToWideChar(from, 0, src, -1, reinterpret_cast<LPWSTR>(wide),
                              static_cast<int>(sizeof wide / sizeof wide[0]));
  if (n == 0) {
    dst[0] = 0;
    return false;
  }
  int m = WideCharToMultiByte(to, 0, reinterpret_cast<LPCWSTR>(wide), -1, dst, ClampSize(dstSize),
                              nullptr, nullptr);
  if (m == 0) {
    dst[0] = 0;
    return false;
  }
  return true;
}

}  // namespace

bool ToNarrow(const WideChar* wide, char* out, size_t outSize) {
  if (outSize == 0) return false;
  int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide), -1, out,
                              ClampSize(outSize), nullptr, nullptr);
  if (n == 0) out[0] = 0;
  return n != 0;
}

bool ToWide(const char* narrow, WideChar* out, size_t outUnits) {
  if (outUnits == 0) return false;
  int n = MultiByteToWideChar(CP_ACP, 0, narrow, -1, reinterpret_cast<LPWSTR>(out),
                              ClampSize(outUnits));
  if (n == 0) out[0] = 0;
  return n != 0;
}

bool OemToAnsi(const char* src, char* dst, size_t dstSize) {
  return Recode(CP_OEMCP, CP_ACP, src, dst, dstSize);
}

bool AnsiToOem(const char* src, char* dst, size_t dstSize) {
  return Recode(CP_ACP, CP_OEMCP, src, dst, dstSize);
}

char UpperOemChar(char c) {
  char ansi = 0, oem = c;
  OemToCharBuffA(&oem, &ansi, 1);
  ULONG_PTR v = static_cast<unsigned char>(ansi);
  v = reinterpret_cast<ULONG_PTR>(CharUpperA(reinterpret_cast<LPSTR>(v)));
  ansi = static_cast<char>(v & 0xFF);
  CharToOemBuffA(&ansi, &oem, 1);
  return oem;
}

uint32_t OemCodePage() { return GetOEMCP(); }

bool SelectOemCodePage(uint32_t codePage) { return codePage == GetOEMCP(); }
