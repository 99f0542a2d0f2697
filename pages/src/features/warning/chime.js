// The heads-up chime: C5, then E5 0.12 s later, under one shared envelope
// that peaks after 20 ms and has faded by 0.7 s. Everything is scheduled ahead
// on the audio clock, so no script runs while it sounds.
const NOTES_HZ = [523.25, 659.25];
const NOTE_SPACING_SECS = 0.12;
const STOP_SECS = 0.72;

// The heads-up page lives all day, so a context must not outlive its chime.
// One that never got to run (the web view refused to start audio) would never
// report its tones as ended; the next chime closes it.
let unfinished = null;

function close(context) {
  if (unfinished === context) unfinished = null;
  if (context.state !== "closed") context.close().catch(() => {});
}

export function playHeadsUpChime() {
  if (unfinished) close(unfinished);
  let context = null;
  try {
    context = new AudioContext();
    const t0 = context.currentTime;

    const envelope = context.createGain();
    envelope.gain.setValueAtTime(0.0001, t0);
    envelope.gain.exponentialRampToValueAtTime(0.08, t0 + 0.02);
    envelope.gain.exponentialRampToValueAtTime(0.0001, t0 + 0.7);
    envelope.connect(context.destination);

    let sounding = NOTES_HZ.length;
    const started = context;
    NOTES_HZ.forEach((frequency, k) => {
      const oscillator = context.createOscillator();
      oscillator.type = "sine";
      oscillator.frequency.value = frequency;
      oscillator.connect(envelope);
      oscillator.onended = () => {
        sounding -= 1;
        if (sounding === 0) close(started);
      };
      oscillator.start(t0 + k * NOTE_SPACING_SECS);
      oscillator.stop(t0 + STOP_SECS);
    });
    unfinished = context;

    // A context that starts suspended is asked once to run; if it cannot, it
    // is closed at once rather than left waiting.
    if (context.state === "suspended") {
      context.resume().then(
        () => {
          if (started.state === "suspended") close(started);
        },
        () => close(started),
      );
    }
  } catch (error) {
    console.error("Unable to play the heads-up chime", error);
    if (context) close(context);
  }
}
