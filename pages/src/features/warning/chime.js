// The heads-up chime: C5, then E5 0.12 s later, under one shared envelope
// that peaks after 20 ms and has faded by 0.7 s. Everything is scheduled ahead
// on the audio clock, so no script runs while it sounds.
const NOTES_HZ = [523.25, 659.25];
const NOTE_SPACING_SECS = 0.12;
const STOP_SECS = 0.72;

// The heads-up page lives all day and chimes at every warning. A context made
// per chime stayed in the web process's memory long after it was closed, a
// little more at every warning; so a chime keeps one context for its life,
// suspended while silent (no audio runs then) and resumed for the next chime.
export function createHeadsUpChime() {
  let context = null;
  let sounding = 0;

  function suspendWhenSilent(started) {
    if (sounding === 0 && started.state === "running") started.suspend().catch(() => {});
  }

  function play() {
    try {
      if (context === null || context.state === "closed") context = new AudioContext();
      const started = context;
      const t0 = started.currentTime;

      const envelope = started.createGain();
      envelope.gain.setValueAtTime(0.0001, t0);
      envelope.gain.exponentialRampToValueAtTime(0.08, t0 + 0.02);
      envelope.gain.exponentialRampToValueAtTime(0.0001, t0 + 0.7);
      envelope.connect(started.destination);

      let tones = NOTES_HZ.length;
      sounding += 1;
      NOTES_HZ.forEach((frequency, k) => {
        const oscillator = started.createOscillator();
        oscillator.type = "sine";
        oscillator.frequency.value = frequency;
        oscillator.connect(envelope);
        oscillator.onended = () => {
          oscillator.disconnect();
          tones -= 1;
          if (tones > 0) return;
          envelope.disconnect();
          sounding -= 1;
          suspendWhenSilent(started);
        };
        oscillator.start(t0 + k * NOTE_SPACING_SECS);
        oscillator.stop(t0 + STOP_SECS);
      });

      // A context that could not start (the web view refused to run audio)
      // is asked again at each chime rather than replaced by another one.
      if (started.state === "suspended") started.resume().catch(() => {});
    } catch (error) {
      console.error("Unable to play the heads-up chime", error);
    }
  }

  function close() {
    if (context !== null && context.state !== "closed") context.close().catch(() => {});
    context = null;
    sounding = 0;
  }

  return { play, close };
}
