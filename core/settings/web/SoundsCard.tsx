// Sounds: on/off, the volume (its text comes from the core) and a test that plays the
// success sound through a toast.
import { useApp } from '../../../web/src/app/context';
import { toast } from '../../../web/src/ui/toast';

export function SoundsCard() {
  const { msg, view, sound, setSoundEnabled, setVolume } = useApp();
  const { volumeText } = view;
  return (
    <section class="card settings-card">
      <h2 class="settings-card-title">{msg('settings.soundsTitle')}</h2>
      <label class="settings-check">
        <input type="checkbox" checked={sound.enabled} onChange={(e) => setSoundEnabled(e.currentTarget.checked)} />
        <span>{msg('settings.soundsOn')}</span>
      </label>
      <div class="settings-row">
        <label for="settings-volume">{msg('settings.volume')}</label>
        <span class="settings-value">{volumeText}</span>
      </div>
      <input
        id="settings-volume"
        class="settings-slider"
        type="range"
        min={0}
        max={100}
        step={1}
        value={Math.round(sound.volume * 100)}
        onChange={(e) => setVolume(Number(e.currentTarget.value) / 100)}
      />
      <div class="settings-actions">
        <button type="button" class="btn" onClick={() => toast(msg('settings.testToast'), 'success')}>
          {msg('settings.testSound')}
        </button>
      </div>
    </section>
  );
}
