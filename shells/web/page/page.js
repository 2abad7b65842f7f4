// The page's side of the browser shell (web/web_shell.cpp). It checks for
// WebAssembly and WebGL, fetches the files of data/ (listed in data/list.txt)
// while the module loads and writes them into the module's file system
// before main runs, so the game's loaders read "data/..." as on the desktop;
// a file that cannot be fetched is simply not there, and the loaders print
// their failure line and use the substitute picture or silence. It shows the
// console's lines in the page, toggles fullscreen for F11 and the button,
// starts the sound at the first key press or click (browsers allow audio
// only after a gesture) and says when the game has ended or cannot go on.
//
// Sound: a ScriptProcessorNode of 2048 frames on a 48 kHz stereo
// AudioContext; for each buffer the module's real mixer callback
// (_web_mix_audio) fills 16-bit stereo frames, which become the two
// channels. For tests, window.tethrixPage.mixed set to an array collects a
// copy of every buffer the mixer produced, and window.tethrixPage.state
// tells "loading", "running", "ended", "lost" or "failed".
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

  const page = { state: "loading", mixed: null };
  window.tethrixPage = page;

  function say(text, state, offerAgain) {
    noticeText.textContent = text;
    notice.hidden = false;
    again.hidden = !offerAgain;
    page.state = state;
  }

  function addLog(line, isError) {
    log.textContent += line + "\n";
    log.scrollTop = log.scrollHeight;
    if (isError) {
      consoleBox.open = true;
    }
  }

  function fail(text) {
    say(text, "failed", false);
  }

  again.addEventListener("click", () => location.reload());

  // --- What the browser must have.
  if (typeof WebAssembly !== "object") {
    fail("This browser cannot run Tethrix: it has no WebAssembly.");
    return;
  }
  if (!document.createElement("canvas").getContext("webgl")) {
    fail("This browser cannot run Tethrix: it has no WebGL (or it is turned off).");
    return;
  }

  // --- The data files, fetched while the module loads.
  function fetchFile(path) {
    return fetch(path)
      .then((response) => (response.ok ? response.arrayBuffer() : null))
      .then((bytes) => ({ path, bytes }))
      .catch(() => ({ path, bytes: null }));
  }
  const dataFiles = fetch("data/list.txt")
    .then((response) => (response.ok ? response.text() : ""))
    .catch(() => "")
    .then((text) => {
      const paths = text.split("\n").filter((name) => name !== "").map((name) => "data/" + name);
      return Promise.all(paths.map(fetchFile));
    });

  // --- Sound, from the first gesture on.
  let audio = null;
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
      if (page.mixed) {
        page.mixed.push(Int16Array.from(mixed));
      }
    };
    node.connect(audio.destination);
    audio.resume();
    sound.textContent = "Sound on (" + audio.sampleRate + " Hz, stereo).";
  }
  window.addEventListener("keydown", startSound, true);
  window.addEventListener("pointerdown", startSound, true);

  // --- Fullscreen, for F11 (from the shell, inside the key's event) and the button.
  function toggleFullscreen() {
    const request = document.fullscreenElement
      ? document.exitFullscreen()
      : canvas.requestFullscreen();
    // A refusal leaves things as they are; the next press tries again.
    request.catch(() => {});
  }
  document.getElementById("fullscreen").addEventListener("click", () => {
    startSound();
    toggleFullscreen();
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
    },
    onAbort: () => fail("Tethrix stopped with an error: see the console below."),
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
        }
      }
      throw toThrow;
    },
    tethrixGameEnded: () => {
      say("The game has ended. Reload the page to play again.", "ended", true);
      // The mixer fades out in its next buffer; then the sound can stop.
      const FADE_SECONDS = 0.25; // s, a few buffers of 2048 frames
      if (audio) {
        setTimeout(() => audio.suspend(), FADE_SECONDS * 1000);
      }
    },
    tethrixContextLost: () => {
      say("The browser took the graphics (WebGL) context away. Reload the page to play again.",
        "lost", true);
    },
    tethrixNoWebGL: () => {
      fail("This browser cannot run Tethrix: it could not give it a WebGL context.");
    },
    tethrixToggleFullscreen: toggleFullscreen,
  };

  const script = document.createElement("script");
  script.src = "tethrix.js";
  script.onerror = () => fail("Could not load the game's module (tethrix.js).");
  document.body.appendChild(script);
})();
