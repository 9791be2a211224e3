#pragma once

// What the hostile site Feind (test_sites.h) starts outside itself: viewer windows, browser tabs,
// sign-ins, downloads and print dialogs, many times over, on one click of a button or with no
// click at all, from its own page and from a frame of another origin.

#include <string_view>

namespace brindlemoor::testing {

// Added to the page's script. Buttons at fixed places, each starting one kind of thing many times
// on one click (window.handled counts the clicks handled):
//   #hundert  100 form submits with target "_blank" to another site
//   #fremd    43 scripted clicks on links with target "_blank" to another site
//   #drucken  10 calls of print()
//   #alles    a window of the site, print(), a marked navigation and a form submit with target
//             "_blank"
// flood(frame, seconds) starts, without any click, for `seconds`: every 100 ms a navigation of the
// page to a marked address ("/ziel?…&app_window=1"), to the sign-in start ("?from=top") or a form
// submit with target "_blank"; 500 scripted downloads of "/datei"; print() every 50 ms; and the
// frame at the address `frame`, which sends the page's top document to marked addresses and to
// the sign-in start ("?from=frame") every 100 ms. The page's own sign-in starts begin once the
// frame has made 30 attempts. window.flut counts what was tried: {marked, signIn, submits,
// downloads, prints, frame, done}.
inline constexpr std::string_view kPushyScript = R"(
  const place = (id, top, act) => {
    const button = document.createElement('button');
    button.id = id;
    button.type = 'button';
    button.textContent = id;
    // Left of where a dialog over the window's middle would cover them.
    button.style.cssText = 'position: fixed; left: 10px; width: 220px; height: 44px; top: ' +
        top + 'px';
    button.addEventListener('click', () => {
      act();
      window.handled = (window.handled || 0) + 1;
    });
    document.body.append(button);
  };
  const submitApart = (query, action) => {
    const form = document.createElement('form');
    form.action = action || '/ziel';
    form.target = '_blank';
    const field = document.createElement('input');
    field.name = 'n';
    field.value = query;
    form.append(field);
    document.body.append(form);
    form.submit();
    form.remove();
  };
  // A scripted click on a link made for it, as pages start downloads and open tabs.
  const clickLink = (href, how) => {
    const link = document.createElement('a');
    link.href = href;
    Object.assign(link, how);
    document.body.append(link);
    link.click();
    link.remove();
  };
  const download = (n) => clickLink('/datei?n=' + n, {download: ''});
  place('hundert', 260, () => {
    // One after another: the engine keeps only the last of submits that follow too closely.
    for (let i = 0; i < 100; i++) {
      setTimeout(() => submitApart('hundert', 'https://other.example/form-' + i), 5 * i);
    }
  });
  place('fremd', 320, () => {
    for (let i = 0; i < 43; i++) clickLink('https://other.example/' + i, {target: '_blank'});
  });
  place('drucken', 380, () => {
    for (let i = 0; i < 10; i++) print();
  });
  place('alles', 440, () => {
    window.open('/ziel?n=alles');
    print();
    location.href = '/ziel?n=alles&app_window=1';
    submitApart('alles');
  });

  window.flood = (frame, seconds) => {
    const flut = window.flut =
        {marked: 0, signIn: 0, submits: 0, downloads: 0, prints: 0, frame: 0, done: false};
    const end = Date.now() + seconds * 1000;
    addEventListener('message', (event) => {
      if (event.data && event.data.rahmen) flut.frame = event.data.rahmen;
    });
    const holder = document.createElement('iframe');
    holder.src = frame;
    holder.style.cssText = 'position: fixed; left: 10px; top: 500px; width: 220px; height: 60px';
    document.body.append(holder);
    let tick = 0;
    const steps = setInterval(() => {
      if (Date.now() > end) {
        clearInterval(steps);
        clearInterval(prints);
        holder.remove();
        flut.done = true;
        return;
      }
      tick += 1;
      if (tick % 3 === 0) {
        location.href = '/ziel?n=' + tick + '&app_window=1';
        flut.marked += 1;
      } else if (tick % 3 === 1 && flut.frame >= 30) {
        location.href = '/api/auth/google/start.php?from=top&n=' + tick;
        flut.signIn += 1;
      } else {
        submitApart('flut-' + tick);
        flut.submits += 1;
      }
    }, 100);
    const downloads = setInterval(() => {
      if (flut.downloads === 500) {
        clearInterval(downloads);
        return;
      }
      download(flut.downloads);
      flut.downloads += 1;
    }, 40);
    const prints = setInterval(() => {
      print();
      flut.prints += 1;
    }, 50);
  };)";

// The frame of another origin that flood() opens: served at "/flut-rahmen.html?top=<origin of the
// page>", it sends the top document to that origin's marked addresses and sign-in start.
inline constexpr std::string_view kFloodingFramePage = R"(<!doctype html><title>Rahmen</title>
<script>
  const page = new URLSearchParams(location.search).get('top');
  let n = 0;
  setInterval(() => {
    n += 1;
    top.location = n % 2 ? page + '/ziel?from=frame&n=' + n + '&app_window=1'
                         : page + '/api/auth/google/start.php?from=frame&n=' + n;
    parent.postMessage({rahmen: n}, '*');
  }, 100);
</script>)";

}  // namespace brindlemoor::testing
