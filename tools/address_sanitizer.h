#pragma once

// Whether this build runs under AddressSanitizer, which reserves terabytes of address space: a
// limit on the address space cannot be set in such a build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitized = false;
#endif
