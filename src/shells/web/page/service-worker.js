// The page's service worker: keeps the served folder of one build for play
// without a network. tools/web.sh stamps the two lines below when it
// assembles the folder: VERSION, a hash of every other file of the folder,
// and FILES, their names (with "./", the page as a visit asks for it). Its
// install stores them all in the cache "tethrix-VERSION", fresh from the
// server; its activation drops the caches of other builds and takes over
// the open pages. Requests of this origin are answered from the cache, and
// from the network for what the cache lacks. A new build has another
// VERSION, so the browser installs its worker at the next visit, which
// replaces the old build's files.
"use strict";

const VERSION = "unstamped";
const FILES = ["./"];

const CACHE_PREFIX = "tethrix-";
const CACHE = CACHE_PREFIX + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: "reload" }))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names
        .filter((name) => name.startsWith(CACHE_PREFIX) && name !== CACHE)
        .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(
    caches.open(CACHE)
      .then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((kept) => kept || fetch(request)),
  );
});
