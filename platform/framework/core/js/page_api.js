// The framework's page API: window.__SHELL__. Runs at document start in every frame, before the
// page's own scripts. Commands travel to the application's scheme; the host decides who sent them
// from the web view and the request's origin, and checks the page-command key below.
(function () {
  'use strict';
  if (window.__SHELL__) return;

  const KEY = '@@PAGE_COMMAND_KEY@@';
  const LOCAL_ORIGIN = '@@APP_ORIGIN@@';  // written in by the core, as the key is
  const IPC_ADDRESS = `${LOCAL_ORIGIN}/__shell__/ipc`;
  // Taken before the page's own scripts can shadow it.
  const DOCUMENT_IS_LOCAL = self.origin === LOCAL_ORIGIN;

  function toBase64(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  function asBytes(value) {
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) {
      return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    }
    return null;
  }

  // The command's name travels in the address, so that the host decides on a command before it
  // reads anything else; the page's message is posted as JSON.
  // The host serves the documents of the application's own origin only. Another origin's request
  // never leaves its web process (its body would cost the program its memory), so such a document
  // gets the host's refusal from here.
  // Answers: 200 resolves with the JSON body, 400 rejects with it, anything else rejects with a
  // text.
  async function invoke(cmd, args = {}) {
    if (!DOCUMENT_IS_LOCAL) throw `Command ${cmd} not allowed by ACL`;
    const bytes = asBytes(args);
    const message = bytes ? { key: KEY, raw: toBase64(bytes) } : { key: KEY, args };
    const response = await fetch(`${IPC_ADDRESS}?cmd=${encodeURIComponent(cmd)}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(message),
    });
    const text = await response.text();
    if (response.status === 200) return text === '' ? null : JSON.parse(text);
    if (response.status === 400) {
      let value;
      try {
        value = JSON.parse(text);
      } catch (error) {
        value = text;
      }
      throw value;
    }
    throw `command ${cmd} failed with status ${response.status}`;
  }

  // Events: listener ids are chosen here; the host sends back the ids that match an event.
  const listeners = new Map();
  let nextListenerId = 1;

  async function listen(event, handler, options = {}) {
    const id = nextListenerId++;
    listeners.set(id, { event, handler });
    try {
      await invoke('plugin:event|listen', { event, handler: id, target: options.target ?? null });
    } catch (error) {
      listeners.delete(id);
      throw error;
    }
    return () => unlisten(event, id);
  }

  function unlisten(event, id) {
    if (!listeners.delete(id)) return Promise.resolve();
    return invoke('plugin:event|unlisten', { event, eventId: id });
  }

  async function once(event, handler, options = {}) {
    let stop = null;
    stop = await listen(event, (message) => {
      if (stop) stop();
      handler(message);
    }, options);
    return stop;
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', { event, payload: payload ?? null });
  }

  function emitTo(target, event, payload) {
    return invoke('plugin:event|emit_to', { target, event, payload: payload ?? null });
  }

  // Called by the host with the event name, the payload as JSON text and the listener ids.
  function dispatch(event, payloadText, ids) {
    let payload;
    try {
      payload = JSON.parse(payloadText);
    } catch (error) {
      return;
    }
    for (const id of ids) {
      const listener = listeners.get(id);
      if (!listener || listener.event !== event) continue;
      try {
        listener.handler({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  class LogicalSize {
    constructor(width, height) {
      this.type = 'Logical';
      this.width = width;
      this.height = height;
    }
    toPhysical(scaleFactor) {
      return new PhysicalSize(this.width * scaleFactor, this.height * scaleFactor);
    }
  }
  class PhysicalSize {
    constructor(width, height) {
      this.type = 'Physical';
      this.width = width;
      this.height = height;
    }
    toLogical(scaleFactor) {
      return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor);
    }
  }
  class LogicalPosition {
    constructor(x, y) {
      this.type = 'Logical';
      this.x = x;
      this.y = y;
    }
    toPhysical(scaleFactor) {
      return new PhysicalPosition(this.x * scaleFactor, this.y * scaleFactor);
    }
  }
  class PhysicalPosition {
    constructor(x, y) {
      this.type = 'Physical';
      this.x = x;
      this.y = y;
    }
    toLogical(scaleFactor) {
      return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor);
    }
  }

  // Thin wrappers: one function per command of a group.
  function group(name, commands) {
    const members = {};
    for (const [member, command] of Object.entries(commands)) {
      members[member] = (args = {}) => invoke(`plugin:${name}|${command}`, args);
    }
    return members;
  }

  window.__SHELL__ = {
    core: { invoke },
    event: { listen, unlisten, once, emit, emitTo, dispatch },
    app: group('app', {
      getVersion: 'version',
      getName: 'name',
      getIdentifier: 'identifier',
      getBundleType: 'bundle_type',
      getFrameworkVersion: 'framework_version',
      supportsMultipleWindows: 'supports_multiple_windows',
    }),
    dpi: { LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition },
    image: group('image', {
      fromBytes: 'from_bytes', fromPath: 'from_path', create: 'new', rgba: 'rgba', size: 'size',
    }),
    menu: group('menu', {
      create: 'new', append: 'append', prepend: 'prepend', insert: 'insert', remove: 'remove',
      items: 'items', get: 'get', popup: 'popup', createDefault: 'create_default',
      setAsAppMenu: 'set_as_app_menu', setAsWindowMenu: 'set_as_window_menu', text: 'text',
      setText: 'set_text', isEnabled: 'is_enabled', setEnabled: 'set_enabled',
      setAccelerator: 'set_accelerator', isChecked: 'is_checked', setChecked: 'set_checked',
    }),
    mocks: { clearMocks() {} },
    path: group('path', {
      resolveDirectory: 'resolve_directory', resolve: 'resolve', normalize: 'normalize',
      join: 'join', dirname: 'dirname', extname: 'extname', basename: 'basename',
      isAbsolute: 'is_absolute',
    }),
    tray: group('tray', {
      create: 'new', getById: 'get_by_id', removeById: 'remove_by_id', setIcon: 'set_icon',
      setMenu: 'set_menu', setTooltip: 'set_tooltip', setTitle: 'set_title',
      setVisible: 'set_visible',
    }),
    webview: group('webview', {
      getAllWebviews: 'get_all_webviews', position: 'webview_position', size: 'webview_size',
    }),
    webviewWindow: group('webview', { getAll: 'get_all_webviews' }),
    window: group('window', {
      getAllWindows: 'get_all_windows', scaleFactor: 'scale_factor',
      innerPosition: 'inner_position', outerPosition: 'outer_position', innerSize: 'inner_size',
      outerSize: 'outer_size', isFullscreen: 'is_fullscreen', isMinimized: 'is_minimized',
      isMaximized: 'is_maximized', isFocused: 'is_focused', isDecorated: 'is_decorated',
      isResizable: 'is_resizable', isVisible: 'is_visible', title: 'title', theme: 'theme',
      currentMonitor: 'current_monitor', primaryMonitor: 'primary_monitor',
      availableMonitors: 'available_monitors', cursorPosition: 'cursor_position',
    }),
  };
})();
