// The page's side of the web backend: the elements behind the program's windows, the pixels
// put onto canvases, text drawn by the browser, timers, colours and the device pixel ratio.
// The C++ side (src/platform/web/) calls in through WebLibrary.js and is called back through
// its exported velometra_* functions. This script runs before the program starts.
'use strict';

var VelometraPage = (function () {
  // The family the bundled font is registered as. It stands in for "Segoe UI" where that is
  // not installed, as on the desktop: the same widths on every device.
  var kFallbackFamily = 'Velometra Noto Sans';
  var kFontFile = 'NotoSans-Regular.ttf';

  var windows = [null]; // id -> { kind, element, canvas, context, ... }; id 0 is none
  var host = null;
  var ratio = 1;
  var scratch = null; // the canvas texts are drawn on
  var scratchContext = null;
  var posted = false;
  var channel = null;
  var fontReady = false;

  function Ratio() {
    var r = window.devicePixelRatio;
    return r > 0 && isFinite(r) ? r : 1;
  }

  function Text(pointer, length) {
    var out = '';
    var first = pointer >> 1;
    for (var i = 0; i < length; i += 4096)
      out += String.fromCharCode.apply(null, HEAPU16.subarray(first + i, first + Math.min(length, i + 4096)));
    return out;
  }

  // Setting a context's font parses it: the text scratch keeps the one it has, and the
  // ascent that goes with it.
  var scratchFont = '';
  var scratchAscent = 0;

  function UseFont(font) {
    if (font === scratchFont) return;
    scratchContext.font = font;
    scratchFont = font;
    scratchAscent = Math.round(scratchContext.measureText('').fontBoundingBoxAscent);
  }

  // The colour (0x00BBGGRR) a computed CSS colour names, in whatever syntax it comes
  // (rgb(), color(srgb ...) for a mix of system colours, ...): a canvas takes them all.
  var colorContext = null;
  function ColorValue(css) {
    if (!colorContext) {
      var canvas = document.createElement('canvas');
      canvas.width = 1;
      canvas.height = 1;
      colorContext = canvas.getContext('2d', { willReadFrequently: true });
    }
    colorContext.fillStyle = '#000';
    colorContext.fillStyle = css;
    colorContext.fillRect(0, 0, 1, 1);
    var d = colorContext.getImageData(0, 0, 1, 1).data;
    return d[0] | (d[1] << 8) | (d[2] << 16);
  }

  function Css(rgb) {
    return 'rgb(' + (rgb & 0xFF) + ',' + ((rgb >> 8) & 0xFF) + ',' + ((rgb >> 16) & 0xFF) + ')';
  }

  // Device pixels to CSS pixels at the current ratio.
  function Px(devicePixels) {
    return (devicePixels / ratio) + 'px';
  }

  // The face asked for, the bundled one where the device has not got it, then any.
  function Families(name) {
    return '"' + name.replace(/["\\]/g, '') + '", "' + kFallbackFamily + '", sans-serif';
  }

  // A negative height is the character height without internal leading, which is the CSS
  // font size; a positive one is the whole cell, taken as the same size (as Qt's backend does).
  function FontString(name, height) {
    var size = height < 0 ? -height : height;
    if (size <= 0) size = 12;
    return size + 'px ' + Families(name);
  }

  function Place(entry) {
    var b = entry.bounds;
    var s = entry.element.style;
    if (entry.kind === 'panel') {
      // A panel's canvas starts on a whole device pixel, wherever the ratio puts its place
      // in CSS pixels (see Size).
      s.left = '0';
      s.top = '0';
      s.transform = 'translate(' + b[0] / ratio + 'px, ' + b[1] / ratio + 'px)';
    } else if (entry.kind !== 'form') {
      s.left = Px(b[0]);
      s.top = Px(b[1]);
    }
    s.width = Px(b[2]);
    s.height = Px(b[3]);
    if (entry.canvas) Size(entry, b[2], b[3]);
    if (entry.fontHeight !== undefined)
      s.fontSize = Px(entry.fontHeight < 0 ? -entry.fontHeight : entry.fontHeight);
  }

  // A panel's picture is one canvas holding its device pixels one to one, shown at that
  // size divided by the ratio. (A grid of smaller canvases, so that a paint would change
  // only the few that hold its pixels, cost as much per frame in the bench: the browser's
  // cost of a frame does not follow the area that changed.)
  function Size(entry, width, height) {
    var canvas = entry.canvas;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = Math.max(width, 0);
      canvas.height = Math.max(height, 0);
    }
    // Laid out at its pixel size and scaled down by the ratio: a size in CSS pixels would be
    // rounded to the layout's sixty-fourths of a pixel (213.33 to 213.328 at 1.5), and the
    // canvas then drawn a fraction of a pixel narrower, resampled.
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.style.transform = ratio === 1 ? '' : 'scale(' + 1 / ratio + ')';
  }

  // Moves the form by less than a device pixel so that its client area starts on a whole
  // device pixel: the page around it (padding, border, the caption's line) is laid out in
  // CSS pixels, which at a ratio of 1.25 or 1.5 can end between two device pixels, and a
  // canvas placed there would be resampled rather than shown one to one.
  function Align() {
    var form = windows.find(function (e) { return e && e.kind === 'form'; });
    if (!form) return;
    var s = form.element.style;
    s.transform = '';
    var r = form.element.getBoundingClientRect();
    var x = (r.left + form.element.clientLeft) * ratio;
    var y = (r.top + form.element.clientTop) * ratio;
    // A transform, not an offset: offsets are rounded to the layout's sixty-fourths of a
    // pixel, a translation is not.
    var dx = (Math.round(x) - x) / ratio, dy = (Math.round(y) - y) / ratio;
    s.transform = dx || dy ? 'translate(' + dx + 'px, ' + dy + 'px)' : '';
  }

  function Panels() {
    return windows.filter(function (e) { return e && e.kind === 'panel'; });
  }

  function Add(entry) {
    windows.push(entry);
    entry.id = windows.length - 1;
    entry.element.dataset.velometraId = String(entry.id);
    return entry.id;
  }

  function Post() {
    if (posted) return;
    posted = true;
    channel.port2.postMessage(0);
  }

  // Held here: a media query that only its own listener refers to is collected, and its
  // change then never comes.
  var ratioQuery = null;
  var colorQueries = [];

  function WatchRatio() {
    // A change of the device pixel ratio (browser zoom, another monitor) ends this query.
    var query = window.matchMedia('(resolution: ' + ratio + 'dppx)');
    ratioQuery = query;
    query.addEventListener('change', function changed() {
      query.removeEventListener('change', changed);
      RatioChanged();
    });
    // A change between reading the ratio and asking about it would never come.
    if (Ratio() !== ratio) setTimeout(RatioChanged, 0);
  }

  function RatioChanged() {
    var now = Ratio();
    if (now === ratio) return;
    ratio = now;
    WatchRatio();
    _velometra_ratio_changed(ratio);
  }

  function WatchColors() {
    ['(prefers-color-scheme: dark)', '(forced-colors: active)', '(prefers-contrast: more)'].forEach(
      function (media) {
        var query = window.matchMedia(media);
        colorQueries.push(query);
        query.addEventListener('change', function () { _velometra_colors_changed(); });
      });
  }

  var page = {
    // Loads the bundled font; the program starts once it is there, so the first paint has it.
    LoadFont: function () {
      if (typeof FontFace === 'undefined' || typeof document === 'undefined') return null;
      var face = new FontFace(kFallbackFamily, 'url(' + kFontFile + ')');
      return face.load().then(function (loaded) {
        document.fonts.add(loaded);
        fontReady = true;
      }, function (error) {
        // The program still runs, with whatever face the browser picks for "sans-serif".
        console.error('Velometra: the bundled font did not load: ' + error);
      });
    },

    Start: function () {
      host = document.getElementById('velometra');
      if (!host) {
        host = document.createElement('main');
        host.id = 'velometra';
        document.body.appendChild(host);
      }
      ratio = Ratio();
      channel = new MessageChannel();
      channel.port1.onmessage = function () {
        posted = false;
        _velometra_posted();
      };
      scratch = document.createElement('canvas');
      scratch.width = 64;
      scratch.height = 64;
      scratchContext = scratch.getContext('2d', { willReadFrequently: true });
      WatchRatio();
      WatchColors();
      // Zoom resizes the viewport too; either way the ratio is looked at again.
      window.addEventListener('resize', function () {
        RatioChanged();
        Align();
      });
      document.fonts.addEventListener('loadingdone', Align);
      document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'visible') _velometra_shown();
      });
    },

    Ratio: function () { return ratio; },
    Post: Post,

    // The colour (0x00BBGGRR) the page's style sheet gives a system colour now.
    SystemColor: function (index) {
      var probe = document.getElementById('velometra-colors');
      if (!probe) {
        probe = document.createElement('div');
        probe.id = 'velometra-colors';
        probe.setAttribute('aria-hidden', 'true');
        ['text', 'face', 'shadow', 'highlight'].forEach(function (name) {
          var span = document.createElement('span');
          span.className = 'velometra-color-' + name;
          probe.appendChild(span);
        });
        document.body.appendChild(probe);
      }
      var names = { 8: 'text', 15: 'face', 16: 'shadow', 20: 'highlight' };
      var span = probe.querySelector('.velometra-color-' + (names[index] || 'text'));
      return ColorValue(getComputedStyle(span).color);
    },

    CreateForm: function () {
      var element = document.createElement('div');
      element.className = 'velometra-form';
      var caption = document.createElement('p');
      caption.className = 'velometra-caption';
      caption.id = 'velometra-caption';
      host.textContent = '';
      host.appendChild(caption);
      host.appendChild(element);
      element.setAttribute('role', 'group');
      element.setAttribute('aria-labelledby', 'velometra-caption');
      return Add({ kind: 'form', element: element, caption: caption, bounds: [0, 0, 0, 0] });
    },

    CreatePanel: function (parent) {
      var element = document.createElement('div');
      element.className = 'velometra-panel';
      var canvas = document.createElement('canvas');
      canvas.setAttribute('aria-hidden', 'true');
      element.appendChild(canvas);
      windows[parent].element.appendChild(element);
      return Add({ kind: 'panel', element: element, canvas: canvas,
                   context: canvas.getContext('2d', { alpha: false }), bounds: [0, 0, 0, 0],
                   meters: [] });
    },

    CreateButton: function (parent) {
      var element = document.createElement('button');
      element.type = 'button';
      element.className = 'velometra-button';
      windows[parent].element.appendChild(element);
      var id = Add({ kind: 'button', element: element, bounds: [0, 0, 0, 0] });
      // A mouse click, or Enter or Space on the focused button: the browser's own button.
      element.addEventListener('click', function () { _velometra_clicked(id); });
      return id;
    },

    Destroy: function (id) {
      var entry = windows[id];
      if (!entry) return;
      if (entry.timeout) clearTimeout(entry.timeout);
      if (entry.element.parentNode) entry.element.parentNode.removeChild(entry.element);
      if (entry.kind === 'form' && entry.caption.parentNode)
        entry.caption.parentNode.removeChild(entry.caption);
      windows[id] = null;
    },

    SetBounds: function (id, left, top, width, height) {
      var entry = windows[id];
      entry.bounds = [left, top, width, height];
      Place(entry);
    },

    // Every window again at the current ratio, its bounds in device pixels as they were.
    PlaceAll: function () {
      for (var i = 1; i < windows.length; ++i)
        if (windows[i]) Place(windows[i]);
      Align();
    },

    SetText: function (id, pointer, length) {
      var entry = windows[id];
      var text = Text(pointer, length);
      if (entry.kind === 'form') entry.caption.textContent = text;
      else if (entry.kind === 'button') entry.element.textContent = text;
    },

    SetFont: function (id, namePointer, nameLength, height, color) {
      var entry = windows[id];
      entry.fontHeight = height;
      var s = entry.element.style;
      s.fontFamily = Families(Text(namePointer, nameLength));
      Place(entry);
      void color; // buttons keep the style sheet's colours, which follow the system's scheme
    },

    Show: function (id) {
      windows[id].element.hidden = false;
      host.classList.add('velometra-started');
      Align();
    },

    Visible: function (id) {
      return windows[id] && !windows[id].element.hidden && document.visibilityState !== 'hidden' ? 1 : 0;
    },

    // The buttons take Tab in the order of the document: they are placed in tab order.
    SetTabOrder: function (pointer, count) {
      var first = null;
      for (var i = 0; i < count; ++i) {
        var entry = windows[HEAP32[(pointer >> 2) + i]];
        if (!entry) continue;
        entry.element.parentNode.appendChild(entry.element);
        if (entry.kind === 'button') entry.element.tabIndex = 0;
        if (!first) first = entry.element;
      }
      if (first) first.focus({ preventScroll: true });
    },

    Focused: function (id) {
      return windows[id] && document.activeElement === windows[id].element ? 1 : 0;
    },
    Focus: function (id) {
      if (windows[id]) windows[id].element.focus();
    },

    // Pixels in the buffer's bytes R, G, B, A onto the panel's canvas at (x, y).
    PutPixels: function (id, pointer, width, height, x, y) {
      var entry = windows[id];
      if (!entry || !entry.context || width <= 0 || height <= 0) return 0;
      var bytes = new Uint8ClampedArray(HEAPU8.buffer, pointer, width * height * 4);
      entry.context.putImageData(new ImageData(bytes, width, height), x, y);
      return 1;
    },

    FillRect: function (id, x, y, width, height, rgb) {
      var entry = windows[id];
      if (!entry || !entry.context) return;
      entry.context.fillStyle = Css(rgb);
      entry.context.fillRect(x, y, width, height);
    },

    // The index-th panel's pixels (bytes R, G, B, A) in a rectangle, read back from its
    // canvas: what the page shows of it, for tests and for a person checking the page.
    PanelPixels: function (index, x, y, width, height) {
      return Panels()[index].context.getImageData(x, y, width, height).data;
    },

    // The index-th panel's size in device pixels, as its canvas holds it.
    PanelSize: function (index) {
      var entry = Panels()[index];
      return entry ? [entry.canvas.width, entry.canvas.height] : null;
    },

    CallLater: function (id, milliseconds) {
      var entry = windows[id];
      if (entry.timeout) clearTimeout(entry.timeout);
      entry.timeout = setTimeout(function () {
        entry.timeout = 0;
        _velometra_call_later(id);
      }, milliseconds);
    },
    CancelLater: function (id) {
      var entry = windows[id];
      if (entry && entry.timeout) {
        clearTimeout(entry.timeout);
        entry.timeout = 0;
      }
    },

    StartTimer: function (interval) {
      var handle = setInterval(function () { _velometra_timer(handle); }, interval);
      return handle > 0 ? handle : 0;
    },
    KillTimer: function (handle) { clearInterval(handle); },

    // The index-th instrument of a panel as a meter for assistive technology, over the paint
    // box's place on the canvas.
    SetMeter: function (id, index, left, top, width, height, namePointer, nameLength,
                        textPointer, textLength, descriptionPointer, descriptionLength,
                        value, minimum, maximum) {
      var entry = windows[id];
      var meter = entry.meters[index];
      if (!meter) {
        meter = document.createElement('div');
        meter.className = 'velometra-meter';
        meter.setAttribute('role', 'meter');
        entry.element.appendChild(meter);
        entry.meters[index] = meter;
      }
      var s = meter.style;
      s.left = Px(left);
      s.top = Px(top);
      s.width = Px(width);
      s.height = Px(height);
      var name = Text(namePointer, nameLength);
      var valueText = Text(textPointer, textLength);
      var description = Text(descriptionPointer, descriptionLength);
      if (meter.getAttribute('aria-label') !== name) meter.setAttribute('aria-label', name);
      if (description) meter.setAttribute('aria-description', description);
      else meter.removeAttribute('aria-description');
      meter.setAttribute('aria-valuemin', String(minimum));
      meter.setAttribute('aria-valuemax', String(maximum));
      meter.setAttribute('aria-valuenow', String(value));
      meter.setAttribute('aria-valuetext', valueText);
    },

    // The text cell's width and height, and the box its ink can reach relative to the
    // cell's top-left corner, into six 32-bit integers at out.
    MeasureText: function (namePointer, nameLength, height, textPointer, textLength, out) {
      UseFont(FontString(Text(namePointer, nameLength), height));
      var text = Text(textPointer, textLength);
      var c = scratchContext;
      var m = c.measureText(text);
      var ascent = Math.round(m.fontBoundingBoxAscent);
      var descent = Math.round(m.fontBoundingBoxDescent);
      var i = out >> 2;
      HEAP32[i] = Math.round(m.width);
      HEAP32[i + 1] = ascent + descent;
      // The ink as the browser measures it, and a pixel all round for antialiased edges.
      HEAP32[i + 2] = Math.floor(-m.actualBoundingBoxLeft) - 1;
      HEAP32[i + 3] = Math.floor(ascent - m.actualBoundingBoxAscent) - 1;
      HEAP32[i + 4] = Math.ceil(m.actualBoundingBoxRight) + 1;
      HEAP32[i + 5] = Math.ceil(ascent + m.actualBoundingBoxDescent) + 1;
    },

    // Draws text onto the width x height pixels (bytes R, G, B, A) at pointer, which it
    // blends with: the cell's top-left corner at (x, y) of them.
    DrawText: function (namePointer, nameLength, height, rgb, textPointer, textLength, pointer,
                        bytesWidth, bytesHeight, x, y) {
      var c = scratchContext;
      if (scratch.width < bytesWidth || scratch.height < bytesHeight) {
        scratch.width = Math.max(scratch.width, bytesWidth);
        scratch.height = Math.max(scratch.height, bytesHeight);
        c = scratchContext = scratch.getContext('2d', { willReadFrequently: true });
        scratchFont = ''; // a resized canvas forgets its context's state
      }
      var n = bytesWidth * bytesHeight * 4;
      var bytes = new Uint8ClampedArray(HEAPU8.buffer, pointer, n);
      c.putImageData(new ImageData(bytes, bytesWidth, bytesHeight), 0, 0);
      UseFont(FontString(Text(namePointer, nameLength), height));
      c.fillStyle = Css(rgb);
      c.textBaseline = 'alphabetic';
      c.textAlign = 'left';
      c.save();
      c.beginPath();
      c.rect(0, 0, bytesWidth, bytesHeight);
      c.clip();
      c.fillText(Text(textPointer, textLength), x, y + scratchAscent);
      c.restore();
      var drawn = c.getImageData(0, 0, bytesWidth, bytesHeight).data;
      new Uint8Array(HEAPU8.buffer, pointer, n).set(drawn);
    },

    // The report box: modal, one at a time; the program hears when it is dismissed.
    ShowReport: function (titlePointer, titleLength, textPointer, textLength) {
      var dialog = document.getElementById('velometra-report');
      document.getElementById('velometra-report-title').textContent = Text(titlePointer, titleLength);
      document.getElementById('velometra-report-text').textContent = Text(textPointer, textLength);
      var ok = document.getElementById('velometra-report-ok');
      var closed = function () {
        dialog.removeEventListener('close', closed);
        _velometra_report_closed();
      };
      dialog.addEventListener('close', closed);
      ok.onclick = function () { dialog.close(); };
      dialog.showModal();
      ok.focus();
    },

    // The last-chance report of a failed start: in the page, in place of the window.
    ShowFatal: function (titlePointer, titleLength, textPointer, textLength) {
      page.ShowFailure(Text(titlePointer, titleLength), Text(textPointer, textLength));
    },

    ShowFailure: function (title, text) {
      var target = document.getElementById('velometra') || document.body;
      target.textContent = '';
      var box = document.createElement('section');
      box.className = 'velometra-failure';
      box.setAttribute('role', 'alert');
      var heading = document.createElement('h1');
      heading.textContent = title;
      var body = document.createElement('pre');
      body.textContent = text;
      box.appendChild(heading);
      box.appendChild(body);
      target.appendChild(box);
    },

    FontReady: function () { return fontReady; },
  };
  return page;
})();

// The program starts once the bundled font is there: every text of the first paint is drawn
// and measured in it. The font loads while the .wasm does, not after it.
var velometraFontLoading = VelometraPage.LoadFont();
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  if (!velometraFontLoading || VelometraPage.FontReady()) return;
  addRunDependency('velometra-font');
  velometraFontLoading.then(function () { removeRunDependency('velometra-font'); });
}]);
