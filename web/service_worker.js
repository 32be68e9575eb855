// Keeps the page's own files, so that after the first visit the page loads and
// runs without the network. The network comes first, so a new version of the
// page is taken as soon as it can be fetched; without it the kept copy serves.
// The pictures are not here: they live in the page's own storage.
"use strict";
const kCache = "pixmora-page";
const kFiles = [
  "./", "index.html", "page.js", "page.css", "stored_folder.js", "export_worker.js", "pixmora.js", "pixmora.wasm",
  "favicon.svg", "manifest.webmanifest", "samples/HAUS.PXM", "samples/FARBEN.PXM", "samples/REGENBOG.PXM",
];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(kCache).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())));
});
