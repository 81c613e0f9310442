#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <algorithm>
#include <mutex>
#include <string_view>

#include "plat/base/invariant.hpp"
#include "plat/window/native.hpp"
#include "plat/window/toplevel.hpp"

namespace plat::window {
namespace {

// Whether SDL_VIDEODRIVER itself asks for `driver`.
bool driver_requested(std::string_view driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked == nullptr) return false;
  std::string_view list = asked;
  while (!list.empty()) {
    const auto comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    if (item.size() == driver.size() &&
        SDL_strncasecmp(item.data(), driver.data(), driver.size()) == 0)
      return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

void set_gl_attributes() {
  // One OpenGL 3.3 core context serves every window: all of them must share
  // the pixel format it was made for.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
}

// The video subsystem stays up for the rest of the process once started:
// shutting it down unloads the GL and EGL drivers, which keep allocations of
// their own, and a resumed application would pay for loading them again.
std::mutex video_mutex;
std::shared_ptr<VideoGuard> video_instance;

// Keeps the GL driver modules mapped until the process ends. EGL unloads them
// while the process exits, before the leak checker of sanitised builds runs,
// and what they still held would then be reported as leaks without a module
// name to recognise them by.
void pin_gl_driver_modules() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        const bool driver = name.find("_dri.so") != std::string_view::npos ||
                            name.find("_mesa.so") != std::string_view::npos ||
                            name.find("libglapi") != std::string_view::npos ||
                            name.find("libgallium") != std::string_view::npos;
        if (driver) (void)dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace

std::expected<std::shared_ptr<VideoGuard>, Error> VideoGuard::acquire() {
  std::lock_guard lock(video_mutex);
  if (video_instance) return video_instance;
  // Pre-edit text of any length in one event (SDL_TEXTEDITING_EXT).
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::unexpected(Error{Error::Kind::VideoInit, SDL_GetError()});
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver != nullptr ? driver : "";
  if ((name == "offscreen" || name == "dummy") && !driver_requested(name)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return std::unexpected(Error{Error::Kind::NoDisplay, std::string(name)});
  }
  set_gl_attributes();
  std::shared_ptr<VideoGuard> guard(new VideoGuard());
  video_instance = guard;
  return guard;
}

VideoGuard::~VideoGuard() = default;

std::string VideoGuard::driver() const {
  const char* name = SDL_GetCurrentVideoDriver();
  return name != nullptr ? name : "";
}

SDL_Window* create_hidden_gl_window() {
  SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  pin_gl_driver_modules();
  return window;
}

Window::Window(std::unique_ptr<Native> native) : native_(std::move(native)) {}

Window::~Window() {
  if (native_ && native_->window != nullptr) SDL_DestroyWindow(native_->window);
}

std::expected<std::shared_ptr<Window>, Error> Window::create(const WindowOptions& options) {
  auto video = VideoGuard::acquire();
  if (!video) return std::unexpected(video.error());
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  const int width = static_cast<int>(std::min<std::uint32_t>(options.width, 1u << 15));
  const int height = static_cast<int>(std::min<std::uint32_t>(options.height, 1u << 15));
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        width, height, flags);
  if (window == nullptr) return std::unexpected(Error{Error::Kind::CreateWindow, SDL_GetError()});
  pin_gl_driver_modules();
  auto native = std::make_unique<Native>();
  native->window = window;
  native->video = *std::move(video);
  return std::shared_ptr<Window>(new Window(std::move(native)));
}

PhysicalSize Window::inner_size() const {
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(native_->window, &width, &height);
  if (SDL_GetWindowFlags(native_->window) & SDL_WINDOW_MINIMIZED) return {};
  return {static_cast<std::uint32_t>(std::max(width, 0)), static_cast<std::uint32_t>(std::max(height, 0))};
}

std::uint32_t Window::id() const { return SDL_GetWindowID(native_->window); }

std::string Window::title() const { return SDL_GetWindowTitle(native_->window); }

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(native_->window, title.c_str()); }

void Window::show() { SDL_ShowWindow(native_->window); }

void Window::hide() { SDL_HideWindow(native_->window); }

void Window::request_inner_size(std::uint32_t width, std::uint32_t height) {
  SDL_SetWindowSize(native_->window, static_cast<int>(std::min<std::uint32_t>(width, 1u << 15)),
                    static_cast<int>(std::min<std::uint32_t>(height, 1u << 15)));
}

}  // namespace plat::window

// Builds under LeakSanitizer: the GL and EGL drivers that SDL loads lose track
// of a few allocations of their own; those are not ours to free. (Read only
// by sanitised builds.)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2\nleak:libEGL\nleak:libGLX\nleak:libGL.so\nleak:_dri.so\nleak:libgallium\nleak:libLLVM\n"
         "leak:libepoxy\nleak:libX11\nleak:libxcb\nleak:libdbus\nleak:libfontconfig\n";
}
