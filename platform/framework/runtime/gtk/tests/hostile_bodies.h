#pragma once

// For real-window tests that show that no page can harm the program through the bodies it sends
// to the application's scheme: a script that sends them in every form a page has, here and in a
// frame of another origin, and the program's peak memory to compare before and after.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fw::gtk::testing {

// Defines sendBodies() in the page: it sends a body to app://localhost in each of these ways, one
// after the other, and resolves with {way: "answered <status>" or "failed"}.
//   "blob", "blob without type", "blob no-cors", "form with blob", "blob elsewhere" (to another
//   app:// path), "text no-cors", "50 MB" (a JSON post of 50 MiB)
inline constexpr std::string_view kSendBodiesScript = R"(
  window.sendBodies = async () => {
    const ipc = 'app://localhost/__shell__/ipc?cmd=greet';
    const blob = (type) => new Blob(['{"key":"x"}'], type ? {type} : {});
    const form = new FormData();
    form.append('file', blob('application/json'));
    const ways = {
      'blob': () => fetch(ipc, {method: 'POST', body: blob('application/json')}),
      'blob without type': () => fetch(ipc, {method: 'POST', body: blob()}),
      'blob no-cors': () => fetch(ipc, {method: 'POST', mode: 'no-cors',
                                        body: blob('application/json')}),
      'form with blob': () => fetch(ipc, {method: 'POST', body: form}),
      'blob elsewhere': () => fetch('app://localhost/index.html',
                                    {method: 'POST', body: blob('application/json')}),
      'text no-cors': () => fetch(ipc, {method: 'POST', mode: 'no-cors', body: '{}'}),
      '50 MB': () => fetch(ipc, {method: 'POST', headers: {'Content-Type': 'application/json'},
                                 body: 'x'.repeat(50 << 20)}),
    };
    const outcomes = {};
    for (const [way, send] of Object.entries(ways)) {
      try {
        outcomes[way] = 'answered ' + (await send()).status;
      } catch (error) {
        outcomes[way] = 'failed';
      }
    }
    return outcomes;
  };)";

// A page for the frame: it sends the bodies at once and posts its outcomes to its parent as
// {frame: outcomes}.
inline std::string body_sending_frame_page() {
  return "<!doctype html><title>frame</title><script>" + std::string(kSendBodiesScript) +
         "sendBodies().then((outcomes) => parent.postMessage({frame: outcomes}, '*'));</script>";
}

// The body of an async page function (see evaluate) for a page that ran kSendBodiesScript: it
// opens the argument `frame` (the address of body_sending_frame_page() on another origin) in a
// frame, sends the bodies itself and returns {top: outcomes, frame: outcomes}.
inline constexpr std::string_view kSendBodiesHereAndInFrame = R"(
  const fromFrame = new Promise((resolve) => addEventListener('message', (event) => {
    if (event.data && event.data.frame) resolve(event.data.frame);
  }));
  const element = document.createElement('iframe');
  element.src = frame;
  document.body.append(element);
  const top = await sendBodies();
  return {top, frame: await fromFrame};)";

// What both answer when no body reaches the program: every way failed.
inline nlohmann::json every_body_refused() {
  nlohmann::json failed;
  for (const char* way : {"blob", "blob without type", "blob no-cors", "form with blob",
                          "blob elsewhere", "text no-cors", "50 MB"}) {
    failed[way] = "failed";
  }
  return {{"top", failed}, {"frame", failed}};
}

// The process's peak resident memory so far (VmHWM), in KiB; -1 when it cannot be read.
long peak_memory_kib();

}  // namespace fw::gtk::testing
