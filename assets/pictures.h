// The stored pictures, in the Picture format: width (1 byte), height (1 byte), then width x height
// palette indices row-major. They are stored back to back in three groups: the three title
// pictures; the four credit captions; the portrait alone.
#pragma once

#include <cstdint>

namespace assets {

extern const uint8_t* const PIC_TITLE_1;   // 193 x 62
extern const uint8_t* const PIC_TITLE_2;   // 174 x 54
extern const uint8_t* const PIC_QUESTION;  // 12 x 47
extern const uint8_t* const PIC_CREDIT_1;  // 177 x 29
extern const uint8_t* const PIC_CREDIT_2;  // 180 x 29
extern const uint8_t* const PIC_CREDIT_3;  // 137 x 28
extern const uint8_t* const PIC_CREDIT_4;  // 118 x 28
extern const uint8_t* const PIC_PORTRAIT;  // 97 x 100

}  // namespace assets
