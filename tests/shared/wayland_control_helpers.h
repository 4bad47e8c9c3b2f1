// Another client that holds the clipboard through the compositor's protocol for clipboard
// managers, as a clipboard tool does: the protocol's tables, and the part of such a client that
// every owner of the tests shares (its connection, seat, data device, event thread and end).
#pragma once

#include <wayland-client.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/shared/wayland_helpers.h"

namespace wayland_control {

// The compositor's protocol for clipboard managers (wlr-data-control, version 1), by which
// another client offers the clipboard without a window of its own.
inline const wl_interface* NoArgs[2] = {};
extern const wl_interface ControlSourceInterface, ControlDeviceInterface, ControlOfferInterface;
inline const wl_message ControlOfferRequests[] = {{"receive", "sh", NoArgs}, {"destroy", "", NoArgs}};
inline const wl_message ControlOfferEvents[] = {{"offer", "s", NoArgs}};
inline const wl_interface ControlOfferInterface = {"zwlr_data_control_offer_v1", 1, 2,
                                                   ControlOfferRequests,         1, ControlOfferEvents};
inline const wl_message ControlSourceRequests[] = {{"offer", "s", NoArgs}, {"destroy", "", NoArgs}};
inline const wl_message ControlSourceEvents[] = {{"send", "sh", NoArgs}, {"cancelled", "", NoArgs}};
inline const wl_interface ControlSourceInterface = {"zwlr_data_control_source_v1", 1, 2,
                                                    ControlSourceRequests,         2, ControlSourceEvents};
inline const wl_interface* SourceArg[] = {&ControlSourceInterface};
inline const wl_interface* OfferArg[] = {&ControlOfferInterface};
inline const wl_message ControlDeviceRequests[] = {{"set_selection", "?o", SourceArg}, {"destroy", "", NoArgs}};
inline const wl_message ControlDeviceEvents[] = {
    {"data_offer", "n", OfferArg}, {"selection", "?o", OfferArg}, {"finished", "", NoArgs}};
inline const wl_interface ControlDeviceInterface = {"zwlr_data_control_device_v1", 1, 2,
                                                    ControlDeviceRequests,         3, ControlDeviceEvents};
inline const wl_interface* ManagerMaking[] = {&ControlSourceInterface, &ControlDeviceInterface, &wl_seat_interface};
inline const wl_message ControlManagerRequests[] = {
    {"create_data_source", "n", ManagerMaking}, {"get_data_device", "no", ManagerMaking + 1}, {"destroy", "", NoArgs}};
inline const wl_interface ControlManagerInterface = {"zwlr_data_control_manager_v1", 1, 3,
                                                     ControlManagerRequests,         0, nullptr};

// The connection of a clipboard owner, with its seat, manager and data device made (the offers
// the compositor announces to it are of no use to it and are let go). An owner makes its source
// with Offer, then Start sets the selection and answers readers on a thread of its own; its
// destructor calls Stop before its own members go.
class TControlClient {
 public:
  TControlClient(const TControlClient&) = delete;
  TControlClient& operator=(const TControlClient&) = delete;
  bool Ready() const { return FReady; }

 protected:
  using TSend = void (*)(void* Owner, wl_proxy* Source, const char* Mime, int32_t Fd);
  using TCancelled = void (*)(void* Owner, wl_proxy* Source);

  TControlClient() : FDisplay(wl_display_connect(nullptr)) {
    if (FDisplay == nullptr) return;
    FRegistry = wl_display_get_registry(FDisplay);
    static const wl_registry_listener registry = {
        [](void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
          auto* self = static_cast<TControlClient*>(data);
          if (std::strcmp(interface, "wl_seat") == 0 && self->FSeat == nullptr)
            self->FSeat = static_cast<wl_proxy*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
          else if (std::strcmp(interface, ControlManagerInterface.name) == 0)
            self->FManager = static_cast<wl_proxy*>(wl_registry_bind(r, name, &ControlManagerInterface, 1));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(FRegistry, &registry, this);
    if (wl_display_roundtrip(FDisplay) < 0 || FSeat == nullptr || FManager == nullptr) return;
    FDevice = wl_proxy_marshal_constructor(FManager, 1, &ControlDeviceInterface, nullptr, FSeat);
    static const struct {
      void (*DataOffer)(void*, wl_proxy*, wl_proxy*);
      void (*Selection)(void*, wl_proxy*, wl_proxy*);
      void (*Finished)(void*, wl_proxy*);
    } device = {[](void*, wl_proxy*, wl_proxy* Offer) { wl_proxy_destroy(Offer); }, [](void*, wl_proxy*, wl_proxy*) {},
                [](void*, wl_proxy*) {}};
    wl_proxy_add_listener(
        FDevice, reinterpret_cast<void (**)(void)>(const_cast<void*>(static_cast<const void*>(&device))), this);
  }
  ~TControlClient() {
    Stop();
    if (FDisplay != nullptr)
      wayland_helpers::ReleaseClipboardOwner(FDisplay, FSource, FDevice, FManager, FSeat, FRegistry);
  }

  // A source offering Types, answered by Send (with Owner) and told by Cancelled when another
  // client takes the clipboard.
  void Offer(const std::vector<std::string>& Types, void* Owner, TSend Send, TCancelled Cancelled) {
    if (FDevice == nullptr) return;
    FSource = wl_proxy_marshal_constructor(FManager, 0, &ControlSourceInterface, nullptr);
    FListener = {Send, Cancelled};
    wl_proxy_add_listener(
        FSource, reinterpret_cast<void (**)(void)>(const_cast<void*>(static_cast<const void*>(&FListener))), Owner);
    for (const std::string& type : Types) wl_proxy_marshal(FSource, 0, type.c_str());
  }
  // Sets the selection to the source (none without one) and answers on a thread of its own.
  void Start() {
    if (FDevice == nullptr) return;
    wl_proxy_marshal(FDevice, 0, FSource);
    FReady = wl_display_roundtrip(FDisplay) >= 0;
    FThread = std::thread([this] { wayland_helpers::DispatchUntil(FDisplay, FStop); });
  }
  // Ends the answering thread.
  void Stop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }

 private:
  struct {
    TSend Send;
    TCancelled Cancelled;
  } FListener{};
  wl_display* FDisplay;
  wl_registry* FRegistry = nullptr;
  wl_proxy* FSeat = nullptr;
  wl_proxy* FManager = nullptr;
  wl_proxy* FDevice = nullptr;
  wl_proxy* FSource = nullptr;
  bool FReady = false;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

}  // namespace wayland_control
