// Writing a whole buffer to a descriptor: a pipe or terminal may take it in
// pieces, and a signal may cut a write short.
#pragma once

#include <string_view>

namespace doorkit {

// Every byte written, retrying after EINTR and short writes. False (errno set)
// when the descriptor refuses more.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace doorkit
