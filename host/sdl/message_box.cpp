// The message box, through SDL, which needs no window of the game's.
#include "host/sdl/message_box.h"

#include <SDL.h>

namespace wumple {

bool show_message_box(const std::string& title, const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace wumple
