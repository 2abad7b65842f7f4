// The page's side of the browser shell (src/shells/web/web_shell.cpp). It checks
// for WebAssembly and WebGL, fetches the module (tethrix.js, tethrix.wasm)
// and the files of data/ (named, with every file's size, in files.txt),
// showing one bar of the bytes that came of all it fetches, and writes the
// data into the module's file system before main runs, so the game's
// loaders read "data/..." as on the desktop; a file that cannot be fetched
// is simply not there, and the loaders print their failure line and use the
// substitute picture or silence, which the page then says above the picture
// (with "Try again"). A load that fails offers "Try again" too. The page
// compiles the module from the bytes it fetched, so a server that gives
// .wasm files another type than application/wasm does not matter. It shows
// the console's lines in the page (opened at a fatal exit), toggles
// fullscreen for F11 and the button on the element that holds the picture,
// its messages and the controls (#game), starts the sound at the first key
// press, click or touch (browsers allow audio only after a gesture), mutes
// it with its own output gain (remembered in localStorage), says which
// inputs work here and when the game has ended or cannot go on; "Play again"
// then has the focus, and Enter or Z reloads the page for a new game. Where
// the footer is folded behind "Help" (touch layouts, fullscreen), the game
// waits while Help is open.
//
// Touch: the on-screen controls (Left, Right, Up, Down, Jump, Hook, Reel),
// shown when the device has touch or at the first touch. Each finger holds
// the control under it; a finger that slides onto another control moves
// there, one that slides off all of them lets go. A control is down while any
// finger holds it, and each change goes to the shell (_web_touch_control),
// which feeds it to the one merge of keys and controllers. Controls held
// while the page loads are handed to the game when it starts. While the
// title shows, the page says "Tap to start", and a tap on the picture
// starts as z does.
//
// Sound: a 48 kHz stereo AudioContext whose AudioWorklet (sound-worklet.js)
// plays what the module's real mixer mixes ahead on this thread, through one
// GainNode, the page's volume (setOutputGain); see the sound section below.
// For tests, window.tethrixPage.mixed set to an array collects a copy of
// every buffer the output played, window.tethrixPage.sound tells how the
// output fares, and window.tethrixPage.state tells "loading", "running",
// "ended", "lost" or "failed".
//
// Offline: once the game runs, a service worker (service-worker.js) keeps
// the page, the module and the data for visits without a network; a new
// build's worker replaces the old build's files.
"use strict";

(function () {
  const AUDIO_RATE = 48000; // Hz, as the desktop's device
  const AUDIO_BUFFER_FRAMES = 2048; // frames per buffer, as the desktop's device
  const SAMPLE_SCALE = 1 / 32768; // 16-bit sample to Web Audio's -1..1

  const canvas = document.getElementById("canvas");
  const notice = document.getElementById("notice");
  const noticeText = document.getElementById("notice-text");
  const again = document.getElementById("again");
  const sound = document.getElementById("sound");
  const log = document.getElementById("log");
  const consoleBox = document.getElementById("console");

  const touchBox = document.getElementById("touch");
  const more = document.getElementById("more");
  const inputs = document.getElementById("inputs");

  const game = document.getElementById("game");
  const stage = document.getElementById("stage");
  const progress = document.getElementById("progress");
  const retry = document.getElementById("retry");
  const tapStart = document.getElementById("tap-start");
  const muteButton = document.getElementById("mute");
  const problem = document.getElementById("problem");
  const problemText = document.getElementById("problem-text");

  const page = { state: "loading" };
  window.tethrixPage = page;

  function say(text, state, offerAgain) {
    noticeText.textContent = text;
    notice.hidden = false;
    again.hidden = !offerAgain;
    progress.hidden = true;
    retry.hidden = true;
    page.state = state;
    if (offerAgain) {
      again.focus();
    }
  }

  function addLog(line, isError) {
    log.textContent += line + "\n";
    log.scrollTop = log.scrollHeight;
    if (isError) {
      consoleBox.open = true;
    }
  }

  // The console opened at its last line, and in view.
  function showConsole() {
    setHelpOpen(true);
    consoleBox.open = true;
    log.scrollTop = log.scrollHeight;
    consoleBox.scrollIntoView({ block: "end" });
  }

  function fail(text) {
    say(text, "failed", false);
  }

  // A load that failed: "Try again" loads the page afresh.
  function failLoad(text) {
    say(text, "failed", false);
    retry.hidden = false;
    retry.focus();
  }
  retry.addEventListener("click", () => location.reload());

  // A new game is a fresh page: the module starts again from nothing.
  again.addEventListener("click", () => location.reload());
  window.addEventListener(
    "keydown",
    (event) => {
      if (!again.hidden && (event.key === "z" || event.key === "Z")) {
        location.reload();
      }
    },
    true,
  );

  // --- Help: where the footer is folded behind it (the touch layouts and
  // fullscreen), it opens the footer over the picture, and the game waits
  // meanwhile, as while the page is hidden.
  let helpOpen = false;
  let paused = false;
  function helpCovers() {
    return document.body.classList.contains("touch") || document.fullscreenElement === game;
  }
  function setHelpOpen(open) {
    helpOpen = open;
    document.body.classList.toggle("footer-open", open);
    more.setAttribute("aria-expanded", String(open));
    const pause = open && helpCovers() && page.state === "running";
    if (pause !== paused) {
      paused = pause;
      Module._web_set_paused(pause ? 1 : 0);
    }
  }
  more.addEventListener("click", () => setHelpOpen(!helpOpen));

  // --- What the browser must have.
  if (typeof WebAssembly !== "object") {
    fail("This browser cannot run Tethrix: it has no WebAssembly.");
    return;
  }
  if (!document.createElement("canvas").getContext("webgl")) {
    fail("This browser cannot run Tethrix: it has no WebGL (or it is turned off).");
    return;
  }

  // --- Offline: the service worker (service-worker.js, which the build
  // stamps with its version and its files) keeps everything the page
  // fetches. It is registered once the game runs, so that its downloads do
  // not compete with the page's own. A new build's worker takes over at once
  // and drops the old build's files; a page still loading then loads again,
  // so that its module, data and worklet all come from one build.
  const workers = "serviceWorker" in navigator; // only in a secure context
  if (workers && navigator.serviceWorker.controller) {
    navigator.serviceWorker.addEventListener("controllerchange", () => {
      if (page.state === "loading") {
        location.reload();
      }
    });
  }
  function keepForOffline() {
    if (workers) {
      navigator.serviceWorker.register("service-worker.js").catch((error) => {
        console.log("Tethrix cannot be kept for offline play: " + error.message);
      });
    }
  }

  // --- The module and the data files. files.txt gives the size of every
  // file of the served folder ("BYTES PATH" a line), so that the bar's total
  // is all that the page fetches from the start: the files fetched at once
  // (the module's two) and the files of data/ that it names. The bytes are
  // counted as they arrive.
  const loading = { received: 0, total: 0, known: false, early: [] };
  function showProgress() {
    if (page.state !== "loading" || !loading.known) {
      return;
    }
    const total = Math.max(loading.total, loading.received);
    noticeText.textContent = "Loading Tethrix… " + loading.received.toLocaleString("en") +
      " of " + total.toLocaleString("en") + " bytes";
    progress.max = total;
    progress.value = loading.received;
    progress.hidden = false;
  }
  // The file's bytes as an ArrayBuffer, or null when it cannot be had.
  async function fetchCounted(path) {
    if (!loading.known) {
      loading.early.push(path);
    }
    try {
      const response = await fetch(path);
      if (!response.ok) {
        return null;
      }
      if (!response.body) {
        const bytes = await response.arrayBuffer();
        loading.received += bytes.byteLength;
        showProgress();
        return bytes;
      }
      const reader = response.body.getReader();
      const chunks = [];
      let size = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) {
          break;
        }
        chunks.push(value);
        size += value.length;
        loading.received += value.length;
        showProgress();
      }
      const bytes = new Uint8Array(size);
      let at = 0;
      for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
      }
      return bytes.buffer;
    } catch (error) {
      return null;
    }
  }
  const sizesFetched = fetch("files.txt")
    .then((response) => (response.ok ? response.text() : null))
    .catch(() => null);
  const moduleScript = fetchCounted("tethrix.js");
  const moduleBinary = fetchCounted("tethrix.wasm");
  const workletScript = fetchCounted("sound-worklet.js");
  // The data files, or null without files.txt.
  const dataFiles = sizesFetched.then((text) => {
    if (text === null) {
      return null;
    }
    const sizes = new Map();
    for (const line of text.split("\n")) {
      const match = /^(\d+) (.+)$/.exec(line);
      if (match) {
        sizes.set(match[2], Number(match[1]));
      }
    }
    const paths = Array.from(sizes.keys()).filter((name) => name.startsWith("data/"));
    loading.total = loading.early.concat(paths).reduce((sum, path) => sum + (sizes.get(path) || 0), 0);
    loading.known = true;
    showProgress();
    return Promise.all(paths.map(async (path) => ({ path, bytes: await fetchCounted(path) })));
  });

  // --- What works on this device.
  const hasTouch = navigator.maxTouchPoints > 0 || window.matchMedia("(any-pointer: coarse)").matches;
  function sayInputs(touch) {
    const ways = [];
    if (touch) {
      ways.push("the touch controls");
    }
    ways.push(touch && !window.matchMedia("(any-hover: hover)").matches
      ? "a keyboard (if one is connected)"
      : "the keyboard");
    if (typeof navigator.getGamepads === "function") {
      ways.push("a controller");
    }
    inputs.textContent = "Plays here with " + ways.slice(0, -1).join(", ") + " or " +
      ways[ways.length - 1] + ".";
  }
  function showTouch() {
    if (!touchBox.hidden) {
      return;
    }
    touchBox.hidden = false;
    document.body.classList.add("touch");
    sayInputs(true);
  }
  sayInputs(false);
  if (hasTouch) {
    showTouch();
  }

  // --- Sound, from the first gesture on.
  // The game's mixer runs on this thread, ahead of the output: the shell's
  // web_sound_feed mixes a lead past what the output has played. The output
  // is an AudioWorklet (sound-worklet.js, fetched with the module and
  // started from those bytes) that plays from a queue of its own on the
  // audio thread, so that a busy page does not stop the sound. The blocks
  // go over the node's port: a ring in a SharedArrayBuffer would need the
  // page to be cross-origin isolated, which a plain static server does not
  // make it. Where the browser has no AudioWorklet (it needs a secure
  // context), a ScriptProcessorNode calls the mixer on this thread for each
  // buffer. Both go through one GainNode, the page's own volume:
  // setOutputGain(value) (0 silent, 1 as mixed) sets it, also before the
  // sound starts; the game's sound is not touched. For tests, page.sound
  // tells the output's mode ("off", "worklet", "script"), the frames the
  // worklet played, its underruns, late blocks, the fewest frames it had
  // queued (least), its onsets (the page's clock, in ms, at which it
  // rendered sound after silence) and whether it is silent now.
  const MAX_ONSETS = 64; // onsets kept in page.sound.onsets, the latest
  const soundState = {
    mode: "off", played: 0, underruns: 0, late: 0, least: Infinity, onsets: [], silent: true,
  };
  page.sound = soundState;
  let audio = null;
  let outputGain = 1;
  let gainNode = null;
  let worklet = null; // the AudioWorkletNode, once it plays
  const reported = { played: 0, frame: 0 }; // the worklet's last report
  let playedSoFar = 0; // frames of the stream played, by the latest estimate
  let tapped = null; // page.mixed

  function setOutputGain(value) {
    outputGain = value;
    if (gainNode) {
      gainNode.gain.value = value;
    }
  }
  page.setOutputGain = setOutputGain;

  // page.mixed set to an array collects every buffer the output played.
  Object.defineProperty(page, "mixed", {
    get: () => tapped,
    set: (value) => {
      tapped = value;
      if (worklet) {
        worklet.port.postMessage({ type: "tap", on: Array.isArray(value) });
      }
    },
  });

  // The worklet's position now: its last report, moved on by the audio
  // clock since; never back.
  function playedNow() {
    const since = Math.round(audio.currentTime * audio.sampleRate) - reported.frame;
    playedSoFar = Math.max(playedSoFar, reported.played + Math.max(0, since));
    return playedSoFar;
  }

  // The frames the shell just mixed, to the worklet (ADDRESS: the shell's
  // buffer of them).
  function handOver(address) {
    const frames = Module._web_sound_out_frames();
    if (frames <= 0) {
      return;
    }
    const samples = Module.HEAP16.slice(address >> 1, (address >> 1) + frames * 2);
    worklet.port.postMessage({ type: "frames", at: Module._web_sound_out_start(), samples },
      [samples.buffer]);
  }

  // After each game frame (the shell calls it) and each report of the worklet.
  function feedSound() {
    if (worklet !== null && page.state === "running") {
      handOver(Module._web_sound_feed(playedNow()));
    }
  }

  // A context frame as the page's clock (performance.now): when the output
  // renders it and hands it to the device, which plays it its own latency
  // later (audio.outputLatency), as a desktop's device plays what its
  // callback mixed.
  function renderedAt(frame) {
    return performance.now() + (frame / audio.sampleRate - audio.currentTime) * 1000;
  }

  function fromWorklet(message) {
    if (message.type === "report") {
      reported.played = message.played;
      reported.frame = message.frame;
      soundState.underruns = message.underruns;
      soundState.late = message.late;
      soundState.silent = message.silent;
      soundState.played = message.played;
      soundState.least = Math.min(soundState.least, message.least);
      for (const frame of message.onsets) {
        soundState.onsets.push(renderedAt(frame));
      }
      soundState.onsets.splice(0, Math.max(0, soundState.onsets.length - MAX_ONSETS));
      feedSound();
    } else if (message.type === "tapped" && Array.isArray(tapped)) {
      tapped.push(message.samples);
    }
  }

  async function startWorklet() {
    const text = await workletScript;
    if (!audio.audioWorklet || typeof AudioWorkletNode !== "function" || text === null) {
      throw new Error("no audio worklet");
    }
    const url = URL.createObjectURL(new Blob([text], { type: "text/javascript" }));
    try {
      await audio.audioWorklet.addModule(url);
    } finally {
      URL.revokeObjectURL(url);
    }
    const node = new AudioWorkletNode(audio, "tethrix-sound",
      { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
    node.port.onmessage = (event) => fromWorklet(event.data);
    node.connect(gainNode);
    if (Array.isArray(tapped)) {
      node.port.postMessage({ type: "tap", on: true });
    }
    // It plays from this context frame on, and has played nothing yet.
    reported.frame = Math.round(audio.currentTime * audio.sampleRate);
    worklet = node;
    soundState.mode = "worklet";
    feedSound();
  }

  function startScriptProcessor() {
    const node = audio.createScriptProcessor(AUDIO_BUFFER_FRAMES, 0, 2);
    node.onaudioprocess = (event) => {
      const left = event.outputBuffer.getChannelData(0);
      const right = event.outputBuffer.getChannelData(1);
      const frames = left.length;
      if (page.state !== "running" && page.state !== "ended") {
        left.fill(0);
        right.fill(0);
        return;
      }
      const address = Module._web_mix_audio(frames);
      const mixed = Module.HEAP16.subarray(address >> 1, (address >> 1) + frames * 2);
      for (let i = 0; i < frames; i++) {
        left[i] = mixed[2 * i] * SAMPLE_SCALE;
        right[i] = mixed[2 * i + 1] * SAMPLE_SCALE;
      }
      if (Array.isArray(tapped)) {
        tapped.push(Int16Array.from(mixed));
      }
    };
    node.connect(gainNode);
    soundState.mode = "script";
  }

  function startSound() {
    if (audio !== null || page.state !== "running") {
      return;
    }
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) {
      audio = false;
      sound.textContent = "This browser has no Web Audio: the game plays silently.";
      return;
    }
    audio = new AudioContextType({ sampleRate: AUDIO_RATE });
    gainNode = audio.createGain();
    gainNode.gain.value = outputGain;
    gainNode.connect(audio.destination);
    audio.resume();
    // From now on the mixer's voices are the output's to play; before, the
    // shell dropped what the game played. What the game starts before the
    // worklet runs waits in the voices and sounds with its first block.
    Module._web_sound_started();
    startWorklet().catch(() => {
      if (worklet === null) {
        startScriptProcessor();
      }
    });
    sound.textContent = "Sound on (" + audio.sampleRate + " Hz, stereo).";
  }
  window.addEventListener("keydown", startSound, true);
  window.addEventListener("pointerdown", startSound, true);

  // The game has ended: the worklet gets the stream's faded end, then the
  // sound stops.
  function endSound() {
    const FADE_SECONDS = 0.25; // s, time for the fade to be played
    if (!audio) {
      return;
    }
    if (worklet) {
      handOver(Module._web_sound_end(playedNow()));
      worklet.port.postMessage({ type: "end" });
    }
    setTimeout(() => audio.suspend(), FADE_SECONDS * 1000);
  }

  // --- Touch controls: which control each finger holds, and how many
  // fingers hold each control.
  const CONTROL_COUNT = 7; // Left, Right, Up, Down, Jump, Hook, Reel
  const controlButtons = Array.from(document.querySelectorAll("[data-control]"));
  const fingers = new Map(); // pointerId -> control, or -1 for none
  const holders = new Array(CONTROL_COUNT).fill(0);
  function controlAt(x, y) {
    const element = document.elementFromPoint(x, y);
    const button = element && element.closest("[data-control]");
    return button ? Number(button.dataset.control) : -1;
  }
  function hold(control, change) {
    if (control < 0) {
      return;
    }
    const wasHeld = holders[control] > 0;
    holders[control] += change;
    const isHeld = holders[control] > 0;
    if (wasHeld !== isHeld) {
      controlButtons.find((b) => Number(b.dataset.control) === control)
        .setAttribute("aria-pressed", String(isHeld));
      if (page.state === "running") {
        Module._web_touch_control(control, isHeld ? 1 : 0);
      }
    }
  }
  function moveFinger(id, control) {
    const previous = fingers.has(id) ? fingers.get(id) : -1;
    if (previous !== control) {
      hold(control, 1);
      hold(previous, -1);
    }
    fingers.set(id, control);
  }
  function liftFinger(event) {
    if (fingers.has(event.pointerId)) {
      moveFinger(event.pointerId, -1);
      fingers.delete(event.pointerId);
    }
  }
  touchBox.addEventListener("pointerdown", (event) => {
    const control = controlAt(event.clientX, event.clientY);
    if (control < 0) {
      return;
    }
    event.preventDefault();
    moveFinger(event.pointerId, control);
  });
  window.addEventListener("pointermove", (event) => {
    if (fingers.has(event.pointerId)) {
      moveFinger(event.pointerId, controlAt(event.clientX, event.clientY));
    }
  });
  window.addEventListener("pointerup", liftFinger);
  window.addEventListener("pointercancel", liftFinger);
  // A page that loses the focus gets no more lifts: everything goes up.
  window.addEventListener("blur", () => {
    for (const id of Array.from(fingers.keys())) {
      liftFinger({ pointerId: id });
    }
    liftTap({ pointerId: tap ? tap.id : -1 });
  });
  // No menu or selection on a long press, no double-tap zoom.
  touchBox.addEventListener("contextmenu", (event) => event.preventDefault());
  window.addEventListener(
    "pointerdown",
    (event) => {
      if (event.pointerType === "touch") {
        showTouch();
      }
    },
    true,
  );

  // Controls held while the page loaded go down in the game as it starts.
  function handOverHeld() {
    for (let control = 0; control < CONTROL_COUNT; control++) {
      if (holders[control] > 0) {
        Module._web_touch_control(control, 1);
      }
    }
  }

  // --- A tap on the picture starts, as z does, on touch devices: while the
  // title shows, the page says "Tap to start" beside the picture, and a
  // finger put on it holds z (the Jump control's, which is z) until it is
  // lifted, but at least until the title has gone, so that the game's press
  // rule sees even the quickest tap.
  const JUMP_CONTROL = 4; // the touch controls' Jump, z
  const TITLE_LOOK_MS = 100; // ms between two looks at the title
  let tap = null; // { id, lifted } while a tap holds z
  let titleWatch = 0; // the interval of those looks
  function titleShowing() {
    return page.state === "running" && Module._web_title_showing() === 1;
  }
  function releaseTap() {
    if (tap !== null && tap.lifted && !titleShowing()) {
      tap = null;
      hold(JUMP_CONTROL, -1);
    }
  }
  function liftTap(event) {
    if (tap !== null && tap.id === event.pointerId) {
      tap.lifted = true;
      releaseTap();
    }
  }
  function watchTitle() {
    releaseTap();
    tapStart.hidden = !(document.body.classList.contains("touch") && !paused && titleShowing());
    if (page.state !== "running" && tap === null) {
      clearInterval(titleWatch);
    }
  }
  stage.addEventListener("pointerdown", (event) => {
    if (event.pointerType === "mouse" || event.target.closest("button") || tap !== null ||
        paused || !titleShowing()) {
      return;
    }
    event.preventDefault();
    tap = { id: event.pointerId, lifted: false };
    hold(JUMP_CONTROL, 1);
  });
  window.addEventListener("pointerup", liftTap);
  window.addEventListener("pointercancel", liftTap);

  // --- Mute: the page's output gain at 0, the game's sound as it was;
  // remembered across visits.
  const MUTE_KEY = "tethrix.muted"; // localStorage: "1" muted, "0" not
  function showMuted(muted) {
    muteButton.setAttribute("aria-pressed", String(muted));
    setOutputGain(muted ? 0 : 1);
  }
  function storedMute() {
    try {
      return localStorage.getItem(MUTE_KEY) === "1";
    } catch (error) {
      return false; // storage refused: not muted, and not remembered
    }
  }
  muteButton.addEventListener("click", () => {
    const muted = muteButton.getAttribute("aria-pressed") !== "true";
    showMuted(muted);
    try {
      localStorage.setItem(MUTE_KEY, muted ? "1" : "0");
    } catch (error) {
      // Storage refused: muted for this visit only.
    }
  });
  showMuted(storedMute());

  // --- Fullscreen, for F11 (from the shell, inside the key's event) and the
  // button: the element that holds the picture, the page's messages and the
  // controls. Out of fullscreen, where the footer shows on the page again,
  // Help closes and the game goes on.
  function toggleFullscreen() {
    const request = document.fullscreenElement
      ? document.exitFullscreen()
      : game.requestFullscreen();
    // A refusal leaves things as they are; the next press tries again.
    request.catch(() => {});
  }
  document.addEventListener("fullscreenchange", () => {
    if (helpOpen) {
      setHelpOpen(helpCovers());
    }
  });
  document.getElementById("fullscreen").addEventListener("click", () => {
    startSound();
    toggleFullscreen();
  });

  // --- Pictures or sounds that did not load: what the loaders' failure
  // lines in the console say, said above the picture too, with "Try again".
  const missing = { images: [], sounds: [] };
  function noteLoadFailure(line) {
    const match = /^Failed to load (image|audio): '(.*)'$/.exec(line);
    if (match === null) {
      return;
    }
    (match[1] === "image" ? missing.images : missing.sounds).push(match[2]);
    const names = missing.images.concat(missing.sounds);
    let instead = "silence in their place";
    if (missing.images.length > 0) {
      instead = missing.sounds.length > 0 ? "stand-in pictures and silent sounds" : "stand-in pictures";
    }
    problemText.textContent = "Could not load " + names.join(", ") + ": the game plays on with " +
      instead + ".";
    problem.hidden = false;
  }
  document.getElementById("problem-again").addEventListener("click", () => location.reload());
  document.getElementById("problem-close").addEventListener("click", () => {
    problem.hidden = true;
  });

  // --- The module.
  window.Module = {
    canvas: canvas,
    print: (line) => {
      console.log(line);
      addLog(line, false);
    },
    printErr: (line) => {
      console.error(line);
      addLog(line, true);
      noteLoadFailure(line);
    },
    preRun: [
      () => {
        Module.addRunDependency("data");
        dataFiles.then((files) => {
          Module.FS.mkdir("data");
          for (const file of files) {
            if (file.bytes !== null) {
              Module.FS.writeFile(file.path, new Uint8Array(file.bytes));
            }
          }
          Module.removeRunDependency("data");
        });
      },
    ],
    onRuntimeInitialized: () => {
      notice.hidden = true;
      page.state = "running";
      keepForOffline();
    },
    // After main: the game's loop is set up.
    postRun: [
      () => {
        handOverHeld();
        setHelpOpen(helpOpen); // Help opened while loading: the game waits from the start
        titleWatch = setInterval(watchTitle, TITLE_LOOK_MS);
        watchTitle();
      },
    ],
    onAbort: () => {
      if (page.state === "loading") {
        failLoad("Tethrix could not start: see the console below.");
      } else {
        fail("Tethrix stopped with an error: see the console below.");
      }
    },
    // exit() from the game (a fatal error), or an error thrown inside a
    // frame, which a context lost in the middle of it can cause: the loop
    // must not go on.
    quit: (status, toThrow) => {
      if (page.state === "running") {
        Module._web_stop_game();
        const context = canvas.getContext("webgl");
        if (context && context.isContextLost()) {
          Module.tethrixContextLost();
        } else {
          say("Tethrix stopped with status " + status + ": see the console below.", "failed", true);
          showConsole();
        }
      }
      throw toThrow;
    },
    tethrixGameEnded: () => {
      say("The game has ended. Reload the page to play again.", "ended", true);
      // The mixer fades out what still sounds; then the sound can stop.
      endSound();
    },
    tethrixContextLost: () => {
      say("The browser took the graphics (WebGL) context away. Reload the page to play again.",
        "lost", true);
    },
    tethrixNoWebGL: () => {
      fail("This browser cannot run Tethrix: it could not give it a WebGL context.");
    },
    tethrixToggleFullscreen: toggleFullscreen,
    tethrixSoundFrame: feedSound,
  };

  Promise.all([moduleScript, moduleBinary, dataFiles]).then(([text, binary, files]) => {
    const lost = text === null ? "tethrix.js" : binary === null ? "tethrix.wasm" : files === null ? "files.txt" : "";
    if (lost !== "") {
      failLoad("Could not load the game (" + lost + ").");
      return;
    }
    // Compiled from these bytes: no second download, whatever type the
    // server gave the file.
    Module.wasmBinary = binary;
    const script = document.createElement("script");
    script.textContent = new TextDecoder().decode(text);
    document.body.appendChild(script);
  });
})();
