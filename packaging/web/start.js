// Before the program's script: where its files are, what to do when it cannot start, and the
// service worker that keeps the site for use without a network.
'use strict';

var Module = {
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
  // The program could not be loaded or stopped while starting: say so in the page.
  onAbort: function (what) {
    if (typeof VelometraPage !== 'undefined')
      VelometraPage.ShowFailure('Velometra', 'Velometra non è partito: ' + what);
  },
};

// The site is kept for use without a network after one visit. Where the browser blocks
// storage, or serves the page from no secure origin, the page runs without it.
if ('serviceWorker' in navigator) {
  window.addEventListener('load', function () {
    try {
      navigator.serviceWorker.register('sw.js').catch(function (error) {
        console.warn('Velometra: no offline copy: ' + error);
      });
    } catch (error) {
      console.warn('Velometra: no offline copy: ' + error);
    }
  });
}
