// Input tapes on the page, the desktop's tethrix --record and --play for the
// browser: the module's side is shells/web/web_tapes.cpp, which records and
// reads tapes with the tape code of tape/; this script only moves their bytes.
//   Record     starts a fresh run, recorded from its first frame (a tape
//              replays from the game's start)
//   Save tape  downloads the recording so far as a .tape file, which
//              tethrix-replay and tethrix --play read as they read the
//              desktop's tapes
//   Open tape  (the file picker, or a tape dropped on the page) shows a tape
//              at its recorded pace; the game's keys do nothing, Escape
//              leaves, the end of the tape is shown. A tape that cannot be
//              played is refused with the desktop's message, shown here.
//   ?tape=PATH in the page's address shows the tape at PATH when the page has
//              loaded: only a plain relative path (no "..", no scheme, no
//              host, nothing hidden) on this page's own site, fetched without
//              following redirects, and at most TAPE_MAX_BYTES.
// For tests, window.tethrixPage.tape tells the state ("idle", "recording",
// "playing", "ended", "left", "refused"), the message shown last, and once a
// tape has been shown to its end, lastLines: what tethrix-replay --last
// prints for it.
"use strict";

(function () {
  const TAPE_MAX_BYTES = 64 * 1024 * 1024; // bytes of a tape the page reads, about ten hours at 60 Hz
  const TAPE_DIRECTORY = "/tapes"; // of the module's file system, where tapes to show are written
  const QUOTE_CHARACTERS = 40; // of an address that a message quotes

  const page = window.tethrixPage;
  const box = document.getElementById("tapes");
  if (!page || !window.Module || !box) {
    return; // the page could not start the game: no tapes either
  }
  const record = document.getElementById("tape-record");
  const save = document.getElementById("tape-save");
  const picker = document.getElementById("tape-open");
  const status = document.getElementById("tape-status");
  const tape = { state: "idle", message: "", lastLines: "" };
  page.tape = tape;

  function say(text) {
    tape.message = text;
    status.textContent = text;
  }

  // A refusal must be seen: the footer opens where it folds away.
  function sayRefused(text) {
    tape.state = "refused";
    say(text);
    document.body.classList.add("footer-open");
    status.scrollIntoView({ block: "nearest" });
  }

  function update() {
    const running = page.state === "running";
    const playing = tape.state === "playing" || tape.state === "ended";
    record.disabled = !running || playing;
    picker.disabled = !running;
    save.disabled = !(tape.state === "recording" || Module._web_tape_recorded_frames?.() > 0);
  }

  // What the module prints on standard error while it is asked something:
  // its messages are whole lines, printed before the call returns.
  let caught = null;
  const printErr = Module.printErr;
  Module.printErr = (line) => {
    if (caught) {
      caught.push(line);
    }
    printErr(line);
  };
  function catchErrors(call) {
    caught = [];
    try {
      return [call(), caught];
    } finally {
      caught = null;
    }
  }

  // --- Recording.
  record.addEventListener("click", () => {
    record.blur(); // the keys go to the game, not to the button
    const [started, errors] = catchErrors(() => Module._web_tape_record());
    if (started) {
      tape.state = "recording";
      say("Recording a new run from its start. Save tape keeps it.");
    } else {
      say(errors.join("\n"));
    }
    update();
  });

  function twoDigits(value) {
    return String(value).padStart(2, "0");
  }
  save.addEventListener("click", () => {
    save.blur();
    if (Module._web_tape_recorded_frames() === 0) {
      say("Nothing is recorded yet.");
      return;
    }
    const bytes = Module.FS.readFile(Module.UTF8ToString(Module._web_tape_recording_path()));
    const now = new Date();
    const name = "tethrix-" + now.getFullYear() + twoDigits(now.getMonth() + 1) +
      twoDigits(now.getDate()) + "-" + twoDigits(now.getHours()) + twoDigits(now.getMinutes()) +
      twoDigits(now.getSeconds()) + ".tape";
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
    say("Saved " + name + " (" + bytes.length.toLocaleString("en") + " bytes). " +
      "tethrix-replay --last " + name + " checks where it ends.");
  });

  // --- Playing. NAME is relative: the file's name, or the address's path.
  function play(name, bytes) {
    const file = TAPE_DIRECTORY + "/" + name;
    try {
      Module.FS.mkdirTree(file.slice(0, file.lastIndexOf("/")));
      Module.FS.writeFile(file, bytes);
    } catch (error) {
      sayRefused("tethrix: cannot open '" + name + "': " + (error.code || error.message));
      return;
    }
    const [playing, errors] = catchErrors(() =>
      Module.ccall("web_tape_play", "number", ["string"], [name]));
    Module.FS.unlink(file); // the reader keeps it open; nothing else needs its name
    if (playing) {
      tape.state = "playing";
      tape.lastLines = "";
      say("Showing the tape " + name + ". Escape leaves.");
    } else {
      sayRefused(errors.join("\n"));
    }
    update();
  }

  // The name a picked or dropped file is known by: its own, as one path
  // component.
  function fileName(file) {
    const name = file.name.replace(/[\/\\\0]/g, "_");
    return name === "" || name.startsWith(".") ? "_" + name : name;
  }
  function playFile(file) {
    const name = fileName(file);
    if (page.state !== "running") {
      sayRefused("The game has ended: reload the page to show a tape.");
      return;
    }
    if (file.size > TAPE_MAX_BYTES) {
      sayRefused("tethrix: " + name + ": longer than " + TAPE_MAX_BYTES + " bytes; not shown");
      return;
    }
    file.arrayBuffer().then(
      (buffer) => play(name, new Uint8Array(buffer)),
      (error) => sayRefused("tethrix: cannot open '" + name + "': " + error.message));
  }
  picker.addEventListener("change", () => {
    if (picker.files.length > 0) {
      playFile(picker.files[0]);
    }
    picker.value = "";
    picker.blur();
  });
  window.addEventListener("dragover", (event) => {
    if (event.dataTransfer && Array.from(event.dataTransfer.types).includes("Files")) {
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
    }
  });
  window.addEventListener("drop", (event) => {
    if (event.dataTransfer && event.dataTransfer.files.length > 0) {
      event.preventDefault();
      playFile(event.dataTransfer.files[0]);
    }
  });

  // --- A tape named by the page's address.
  // The text of an address as a message quotes it: shortened, and nothing
  // unprintable shown raw.
  function quoted(text) {
    let out = "";
    for (const character of text.slice(0, QUOTE_CHARACTERS)) {
      const code = character.codePointAt(0);
      out += character === "\\" ? "\\\\"
        : code >= 0x20 && code < 0x7f ? character
        : "\\x{" + code.toString(16) + "}";
    }
    return out + (text.length > QUOTE_CHARACTERS ? "..." : "");
  }
  // Segments of letters, digits, '_', '-' and '.', none starting with '.':
  // no "..", no hidden files, no scheme, host, query or escapes.
  const PLAIN_PATH = /^[A-Za-z0-9_-][A-Za-z0-9._-]*(\/[A-Za-z0-9_-][A-Za-z0-9._-]*)*$/;
  async function fetchTape(path) {
    const url = new URL(path, location.href);
    if (!PLAIN_PATH.test(path) || url.origin !== location.origin) {
      throw new Error("tethrix: the tape '" + quoted(path) +
        "' is not a plain relative path on this site; not fetched");
    }
    let response;
    try {
      response = await fetch(url, { credentials: "same-origin", redirect: "error" });
    } catch (error) {
      throw new Error("tethrix: cannot open '" + path + "': " + error.message);
    }
    if (!response.ok) {
      throw new Error("tethrix: cannot open '" + path + "': HTTP " + response.status);
    }
    const tooLong = new Error("tethrix: " + path + ": longer than " + TAPE_MAX_BYTES +
      " bytes; not shown");
    if (Number(response.headers.get("Content-Length")) > TAPE_MAX_BYTES) {
      throw tooLong;
    }
    const reader = response.body.getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        break;
      }
      size += value.length;
      if (size > TAPE_MAX_BYTES) {
        reader.cancel();
        throw tooLong;
      }
      chunks.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }
  const addressed = new URLSearchParams(location.search).get("tape");
  const addressedTape = addressed === null ? null : fetchTape(addressed);
  if (addressedTape) {
    addressedTape.catch(() => {}); // said once the game runs
  }

  // --- The shell's hooks, and the start.
  Module.tethrixTapeEnded = () => {
    tape.state = "ended";
    tape.lastLines = Module.UTF8ToString(Module._web_tape_last_lines());
    say("End of the tape. Escape leaves.");
    update();
  };
  Module.tethrixTapeLeft = () => {
    tape.state = "left";
    // "Play again" then starts a game, not the tape again.
    const address = new URL(location.href);
    address.searchParams.delete("tape");
    history.replaceState(null, "", address);
    say("");
    Module.tethrixGameEnded();
    update();
  };
  const initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = () => {
    initialized();
    // main runs right after this, in the same task: the shell is ready then.
    setTimeout(() => {
      update();
      if (addressedTape) {
        addressedTape.then((bytes) => play(addressed, bytes), (error) => sayRefused(error.message));
      }
    }, 0);
  };
  // The page's own state changes (the end of the game) leave the controls
  // as they were: look again now and then.
  const LOOK_MS = 500; // ms between two looks at the page's state
  setInterval(update, LOOK_MS);
  update();
})();
