// The Wayland clipboard as the desktop host reads and offers it itself, through a data device
// of its own on SDL's connection. Its objects take their events in SDL's queue, so that the
// offer a paste reads is the one the compositor announced before the key that asks for it.
// A paste waits for the owner as long as it sends (a program busy for a moment, a shell's
// wl-copy that starts a process to write) and reads to the end; one that gives up leaves the
// pipe to a thread that reads it to its end, so that the owner never meets a closed pipe.
// The text the program copies is offered by a source of the host's own: the host then knows
// for sure when the clipboard is its own (and reads it without asking itself through the
// compositor, which would wait for the loop the paste holds up).
#include "qelhost/internal/wayland.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace plat::ctl::wayland {

namespace {

// How long the owner of the clipboard may stay silent while a paste reads its text, and how
// long the compositor may leave our requests unread: as long as on X11.
constexpr std::chrono::milliseconds Patience{5000};
// How long a reader of our text may leave it untaken, and an owner whose paste was given up
// on may stay silent, before the pipe is closed: as on X11.
constexpr std::chrono::milliseconds Abandon{60000};

// The type a paste reads, and those the program's own text is offered in (UTF-8 in every
// one, as programs of X11 through the compositor's bridge expect too).
constexpr char TextType[] = "text/plain;charset=utf-8";
constexpr const char* OfferedTypes[] = {TextType, "text/plain", "UTF8_STRING", "TEXT", "STRING"};

wl_display* Display = nullptr;
wl_seat* Seat = nullptr;
wl_data_device_manager* Manager = nullptr;
wl_data_device* Device = nullptr;
wl_keyboard* Keyboard = nullptr;
wl_pointer* Pointer = nullptr;
// The serial of the last input event the compositor gave the program: the clipboard is
// taken in answer to it.
uint32_t Serial = 0;

// An offer of another client (or of ours) with the types it announced.
struct TOffer {
  wl_data_offer* Offer = nullptr;
  std::vector<std::string> Types;
};
TOffer* Selection = nullptr;  // the clipboard's, while the program has the keyboard
TOffer* Dragged = nullptr;    // a drag's over our windows (SDL takes drops)

// The program's own text while its source is the clipboard's.
wl_data_source* Source = nullptr;
std::shared_ptr<const std::string> SourceText;

void Forget(TOffer*& Offer) {
  if (Offer == nullptr) return;
  wl_data_offer_destroy(Offer->Offer);
  delete Offer;
  Offer = nullptr;
}

TOffer* OfferOf(wl_data_offer* Offer) {
  return Offer != nullptr ? static_cast<TOffer*>(wl_data_offer_get_user_data(Offer)) : nullptr;
}

const wl_data_offer_listener OfferListener = {
    [](void* Data, wl_data_offer*, const char* Type) { static_cast<TOffer*>(Data)->Types.emplace_back(Type); },
    nullptr,  // source_actions: version 3
    nullptr,  // action: version 3
};

void OnDataOffer(void*, wl_data_device*, wl_data_offer* Offer) {
  auto* offer = new TOffer{Offer, {}};
  wl_data_offer_add_listener(Offer, &OfferListener, offer);
}

void OnSelection(void*, wl_data_device*, wl_data_offer* Offer) {
  Forget(Selection);
  Selection = OfferOf(Offer);
}

const wl_data_device_listener DeviceListener = {
    OnDataOffer,
    [](void*, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer* Offer) {
      Forget(Dragged);
      Dragged = OfferOf(Offer);
    },
    [](void*, wl_data_device*) { Forget(Dragged); },
    [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_data_device*) { Forget(Dragged); },
    OnSelection,
};

// The serials of the program's input, seen through a keyboard and a pointer of the host's own.
const wl_keyboard_listener KeyboardListener = {
    [](void*, wl_keyboard*, uint32_t, int32_t Fd, uint32_t) { close(Fd); },
    [](void*, wl_keyboard*, uint32_t S, wl_surface*, wl_array*) { Serial = S; },
    [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
    [](void*, wl_keyboard*, uint32_t S, uint32_t, uint32_t, uint32_t) { Serial = S; },
    [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, wl_keyboard*, int32_t, int32_t) {},
};

wl_pointer_listener PointerListener() {
  wl_pointer_listener l{};
  l.enter = [](void*, wl_pointer*, uint32_t S, wl_surface*, wl_fixed_t, wl_fixed_t) { Serial = S; };
  l.leave = [](void*, wl_pointer*, uint32_t, wl_surface*) {};
  l.motion = [](void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {};
  l.button = [](void*, wl_pointer*, uint32_t S, uint32_t, uint32_t, uint32_t) { Serial = S; };
  l.axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {};
  return l;
}

void OnCapabilities(void*, wl_seat* S, uint32_t Capabilities) {
  static const wl_pointer_listener pointer = PointerListener();
  if ((Capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && Keyboard == nullptr) {
    Keyboard = wl_seat_get_keyboard(S);
    wl_keyboard_add_listener(Keyboard, &KeyboardListener, nullptr);
  }
  if ((Capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && Pointer == nullptr) {
    Pointer = wl_seat_get_pointer(S);
    wl_pointer_add_listener(Pointer, &pointer, nullptr);
  }
}

const wl_seat_listener SeatListener = {OnCapabilities, nullptr};

// Waits until Fd is ready for Events; false when it stays not ready for Abandon.
bool ReadyInTime(int Fd, short Events) {
  for (;;) {
    pollfd p{Fd, Events, 0};
    const int ready = poll(&p, 1, static_cast<int>(Abandon.count()));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

// Reads Fd to its end on a thread of its own, and closes it: the owner of a paste given up
// on writes to its end without harm (one silent for Abandon is left).
void DrainAndClose(int Fd) {
  std::thread([Fd] {
    char buffer[65536];
    while (ReadyInTime(Fd, POLLIN)) {
      const ssize_t n = read(Fd, buffer, sizeof buffer);
      if (n > 0 || (n < 0 && errno == EINTR)) continue;
      break;
    }
    close(Fd);
  }).detach();
}

// Writes Text to Fd, whatever its reader's pace, on a thread of its own, and closes it. A
// reader that goes away ends the writing: its signal (SIGPIPE) is kept from the program. One
// that takes nothing for Abandon is left.
void WriteAndClose(int Fd, std::shared_ptr<const std::string> Text) {
  std::thread([Fd, Text = std::move(Text)] {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) | O_NONBLOCK);
    for (size_t done = 0; done < Text->size();) {
      const ssize_t n = write(Fd, Text->data() + done, Text->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN && ReadyInTime(Fd, POLLOUT)) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(Fd);
    // A SIGPIPE left pending for this thread goes with it.
  }).detach();
}

const wl_data_source_listener SourceListener = {
    [](void*, wl_data_source*, const char*) {},
    [](void*, wl_data_source*, const char*, int32_t Fd) { WriteAndClose(Fd, SourceText); },
    [](void*, wl_data_source* S) {
      // Another client took the clipboard.
      wl_data_source_destroy(S);
      if (S == Source) {
        Source = nullptr;
        SourceText = nullptr;
      }
    },
    nullptr,  // dnd_drop_performed: version 3
    nullptr,  // dnd_finished: version 3
    nullptr,  // action: version 3
};

// Sends the requests made; a compositor that reads none for Patience gets them with the loop's
// next flush.
void Flush() {
  const auto end = std::chrono::steady_clock::now() + Patience;
  while (wl_display_flush(Display) < 0 && errno == EAGAIN && std::chrono::steady_clock::now() < end) {
    pollfd p{wl_display_get_fd(Display), POLLOUT, 0};
    poll(&p, 1, 100);
  }
}

}  // namespace

void PrepareClipboard(wl_display* D) {
  Display = D;
  // The globals are found on a queue of their own, then join SDL's.
  wl_event_queue* queue = wl_display_create_queue(D);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(D));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  static const wl_registry_listener listener = {
      [](void*, wl_registry* R, uint32_t Name, const char* Interface, uint32_t) {
        if (std::strcmp(Interface, wl_seat_interface.name) == 0 && Seat == nullptr)
          Seat = static_cast<wl_seat*>(wl_registry_bind(R, Name, &wl_seat_interface, 1));
        else if (std::strcmp(Interface, wl_data_device_manager_interface.name) == 0 && Manager == nullptr)
          Manager =
              static_cast<wl_data_device_manager*>(wl_registry_bind(R, Name, &wl_data_device_manager_interface, 1));
      },
      [](void*, wl_registry*, uint32_t) {}};
  wl_registry_add_listener(registry, &listener, nullptr);
  wl_display_roundtrip_queue(D, queue);
  for (wl_proxy* p : {reinterpret_cast<wl_proxy*>(Seat), reinterpret_cast<wl_proxy*>(Manager)})
    if (p != nullptr) wl_proxy_set_queue(p, nullptr);
  wl_registry_destroy(registry);
  wl_proxy_wrapper_destroy(wrapper);
  wl_event_queue_destroy(queue);
  if (Seat == nullptr || Manager == nullptr) return;
  wl_seat_add_listener(Seat, &SeatListener, nullptr);
  Device = wl_data_device_manager_get_data_device(Manager, Seat);
  wl_data_device_add_listener(Device, &DeviceListener, nullptr);
  Flush();
}

bool ClipboardText(std::string& Text) {
  Text.clear();
  if (Device == nullptr) return false;
  if (Source != nullptr) {
    Text = *SourceText;
    return true;
  }
  if (Selection == nullptr) return true;
  const std::vector<std::string>& types = Selection->Types;
  if (std::find(types.begin(), types.end(), TextType) == types.end()) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return true;
  wl_data_offer_receive(Selection->Offer, TextType, fds[1]);
  Flush();
  close(fds[1]);
  std::string text;
  char buffer[65536];
  for (;;) {
    // The compositor gone ends the program at once, also while an owner keeps the paste waiting.
    pollfd p[2] = {{fds[0], POLLIN, 0}, {wl_display_get_fd(Display), 0, 0}};
    const int ready = poll(p, 2, static_cast<int>(Patience.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (p[1].revents != 0) CheckConnection();
    if (ready > 0 && p[0].revents == 0) continue;
    if (ready <= 0) {
      // Silent too long: nothing is pasted, and the owner writes on to its end unharmed.
      DrainAndClose(fds[0]);
      return true;
    }
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  Text = std::move(text);
  return true;
}

bool ClipboardHasText(bool& Has) {
  Has = false;
  if (Device == nullptr) return false;
  if (Source != nullptr) {
    Has = !SourceText->empty();
    return true;
  }
  if (Selection != nullptr)
    Has = std::find(Selection->Types.begin(), Selection->Types.end(), TextType) != Selection->Types.end();
  return true;
}

bool SetClipboardText(const std::string& Text) {
  if (Device == nullptr) return false;
  if (Source != nullptr) wl_data_source_destroy(Source);
  Source = wl_data_device_manager_create_data_source(Manager);
  SourceText = std::make_shared<const std::string>(Text);
  wl_data_source_add_listener(Source, &SourceListener, nullptr);
  for (const char* type : OfferedTypes) wl_data_source_offer(Source, type);
  wl_data_device_set_selection(Device, Source, Serial);
  Flush();
  return true;
}

}  // namespace plat::ctl::wayland
