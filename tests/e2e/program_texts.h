#pragma once
// The program's own texts that the end-to-end tests look for, spaces included.
#include <string>

namespace tm_e2e {

inline const std::string kFirst = " 1st card your hand (1,2,...,11) ENTER";
inline const std::string kSecond = " 2nd card your hand (1,2,...,11) ENTER";
inline const std::string kUpcard = " Dealers upcard (1,2,...,11) ENTER";
inline const std::string kAction = " h for hit s for stand  d for Double  p for Split    ENTER ";
inline const std::string kWait = " Please Wait !!";
inline const std::string kQuit = " press [q] to quit ";
inline const std::string kChart = "Players Hand Vs Dealers Upcard";

} // namespace tm_e2e
