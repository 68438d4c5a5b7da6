// The functions the web backend's C++ calls in the page (declared in WebBackend.h): each
// hands over to VelometraPage, the page's side of the backend (WebPre.js).
mergeInto(LibraryManager.library, {
  // The address an exception names in the last-chance report: the code offset in the .wasm
  // of the code that raised it. The runtime's own takes the frame at the given depth even
  // where that is a frame of the script, and then gives a line of the script instead; here
  // the first WebAssembly frame from that depth on is taken. V8 names such a frame by its byte offset in the module, so the
  // runtime's offset converter (which reads the whole .wasm again at start-up) is not needed.
  emscripten_return_address__deps: [],
  emscripten_return_address: function (level) {
    var callstack = new Error().stack.split('\n');
    if (callstack[0] == 'Error') callstack.shift();
    for (var i = level + 2; i < callstack.length; ++i) {
      var match = /\bwasm-function\[\d+\]:0x([0-9a-f]+)/.exec(callstack[i]);
      if (match) return parseInt(match[1], 16);
    }
    return 0;
  },
  velometra_js_start: function () { VelometraPage.Start(); },
  velometra_js_ratio: function () { return VelometraPage.Ratio(); },
  velometra_js_post: function () { VelometraPage.Post(); },
  velometra_js_system_color: function (index) { return VelometraPage.SystemColor(index); },
  velometra_js_create_form: function () { return VelometraPage.CreateForm(); },
  velometra_js_create_panel: function (parent) { return VelometraPage.CreatePanel(parent); },
  velometra_js_create_button: function (parent) { return VelometraPage.CreateButton(parent); },
  velometra_js_destroy: function (id) { VelometraPage.Destroy(id); },
  velometra_js_set_bounds: function (id, left, top, width, height) {
    VelometraPage.SetBounds(id, left, top, width, height);
  },
  velometra_js_place_all: function () { VelometraPage.PlaceAll(); },
  velometra_js_set_text: function (id, text, length) { VelometraPage.SetText(id, text, length); },
  velometra_js_set_font: function (id, name, nameLength, height, color) {
    VelometraPage.SetFont(id, name, nameLength, height, color);
  },
  velometra_js_show: function (id) { VelometraPage.Show(id); },
  velometra_js_visible: function (id) { return VelometraPage.Visible(id); },
  velometra_js_page_hidden: function () { return document.visibilityState === 'hidden' ? 1 : 0; },
  velometra_js_set_tab_order: function (ids, count) { VelometraPage.SetTabOrder(ids, count); },
  velometra_js_focused: function (id) { return VelometraPage.Focused(id); },
  velometra_js_focus: function (id) { VelometraPage.Focus(id); },
  velometra_js_put_pixels: function (id, pixels, width, height, x, y) {
    return VelometraPage.PutPixels(id, pixels, width, height, x, y);
  },
  velometra_js_fill_rect: function (id, x, y, width, height, rgb) {
    VelometraPage.FillRect(id, x, y, width, height, rgb);
  },
  velometra_js_call_later: function (id, milliseconds) { VelometraPage.CallLater(id, milliseconds); },
  velometra_js_cancel_later: function (id) { VelometraPage.CancelLater(id); },
  velometra_js_start_timer: function (interval) { return VelometraPage.StartTimer(interval); },
  velometra_js_kill_timer: function (handle) { VelometraPage.KillTimer(handle); },
  velometra_js_set_meter: function (id, index, left, top, width, height, name, nameLength, text,
                                    textLength, description, descriptionLength, value, minimum,
                                    maximum) {
    VelometraPage.SetMeter(id, index, left, top, width, height, name, nameLength, text, textLength,
                           description, descriptionLength, value, minimum, maximum);
  },
  velometra_js_measure_text: function (name, nameLength, height, text, textLength, out) {
    VelometraPage.MeasureText(name, nameLength, height, text, textLength, out);
  },
  velometra_js_draw_text: function (name, nameLength, height, rgb, text, textLength, pixels,
                                    boxWidth, boxHeight, x, y) {
    VelometraPage.DrawText(name, nameLength, height, rgb, text, textLength, pixels, boxWidth,
                           boxHeight, x, y);
  },
  velometra_js_show_report: function (title, titleLength, text, textLength) {
    VelometraPage.ShowReport(title, titleLength, text, textLength);
  },
  velometra_js_show_fatal: function (title, titleLength, text, textLength) {
    VelometraPage.ShowFatal(title, titleLength, text, textLength);
  },
});
