// Play without a network once the page has been loaded. Where there are no service workers
// (plain http:// other than localhost, some private windows) the page works as ever.
'use strict';

if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('kelmo-sw.js').catch(() => {});
}
