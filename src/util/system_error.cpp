/*
 * Words a failed call, giving an exhausted quota and a full disk one text before strerror is
 * asked.
 */
#include "util/system_error.h"

#include <cstring>

std::string ErrnoText(int error) {
#ifdef EDQUOT
  if (error == EDQUOT) return "no space left on the device";
#endif
  if (error == ENOSPC) return "no space left on the device";
  return std::strerror(error);
}

std::string CallFailed(const std::string& call, int error) { return call + " failed: " + ErrnoText(error); }
