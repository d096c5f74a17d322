// The interface's short sine tones. One audio context is made on first use and resumed
// when the browser suspended it; without audio support every call is silent.

export type SoundKind = 'hover' | 'click' | 'success' | 'error';

interface Tone {
  freq: number; // Hz
  start: number; // ms after the call
  duration: number; // ms
  gain: number; // share of the volume
}

const TONES: Record<SoundKind, Tone[]> = {
  hover: [{ freq: 740, start: 0, duration: 35, gain: 0.22 }],
  click: [{ freq: 440, start: 0, duration: 60, gain: 0.5 }],
  success: [
    { freq: 587, start: 0, duration: 80, gain: 0.5 },
    { freq: 880, start: 85, duration: 100, gain: 0.5 },
  ],
  error: [{ freq: 196, start: 0, duration: 140, gain: 0.6 }],
};

let enabled = true;
let volume = 0.5;
let context: AudioContext | null = null;
let unavailable = false;

export function configureSound(opts: { enabled: boolean; volume: number }) {
  enabled = opts.enabled;
  volume = Number.isFinite(opts.volume) ? Math.min(1, Math.max(0, opts.volume)) : 0.5;
}

function audio(): AudioContext | null {
  if (context || unavailable) return context;
  const Ctor =
    typeof window === 'undefined'
      ? undefined
      : window.AudioContext ?? (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
  if (!Ctor) {
    unavailable = true;
    return null;
  }
  try {
    context = new Ctor();
  } catch {
    unavailable = true;
  }
  return context;
}

// Each tone rises from 0.0001 to its gain within 12 ms, falls back to 0.0001 at its end
// (exponential ramps cannot reach 0) and stops 50 ms later.
function schedule(ctx: AudioContext, tone: Tone) {
  const t0 = ctx.currentTime + tone.start / 1000;
  const end = t0 + tone.duration / 1000;
  const osc = ctx.createOscillator();
  const gain = ctx.createGain();
  osc.type = 'sine';
  osc.frequency.setValueAtTime(tone.freq, t0);
  gain.gain.setValueAtTime(0.0001, t0);
  gain.gain.exponentialRampToValueAtTime(Math.max(0.001, tone.gain * volume), t0 + 0.012);
  gain.gain.exponentialRampToValueAtTime(0.0001, end);
  osc.connect(gain);
  gain.connect(ctx.destination);
  osc.start(t0);
  osc.stop(end + 0.05);
}

export function play(kind: SoundKind) {
  if (!enabled || volume <= 0) return;
  const ctx = audio();
  if (!ctx) return;
  try {
    if (ctx.state === 'suspended') void ctx.resume().catch(() => {});
    for (const tone of TONES[kind]) schedule(ctx, tone);
  } catch {
    // A failing audio device leaves the interface silent, never broken.
  }
}

function buttonOf(target: EventTarget | null): HTMLButtonElement | null {
  const el = target instanceof Element ? target.closest('button') : null;
  return el instanceof HTMLButtonElement && !el.disabled ? el : null;
}

let installed = false;

// One set of document listeners gives every button, present and future, its sounds:
// "hover" when a mouse or pen enters it and "click" when it is pressed (by pointer or key).
export function installButtonSounds() {
  if (installed || typeof document === 'undefined') return;
  installed = true;
  document.addEventListener(
    'pointerover',
    (ev) => {
      // A finger has no hover: a tap would otherwise sound twice.
      if (ev.pointerType === 'touch') return;
      const button = buttonOf(ev.target);
      if (!button) return;
      const from = ev.relatedTarget;
      if (from instanceof Node && button.contains(from)) return; // moving inside the same button
      play('hover');
    },
    true,
  );
  document.addEventListener('pointerdown', (ev) => {
    if (buttonOf(ev.target)) play('click');
  }, true);
  document.addEventListener('keydown', (ev) => {
    if (!ev.repeat && (ev.key === 'Enter' || ev.key === ' ') && buttonOf(ev.target)) play('click');
  }, true);
}
