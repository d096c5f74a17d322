// Appearance: theme, text size, compact lists, automatic theme, contrast and accent.
import { useApp, type Accent, type FontSize, type Theme } from '../../../web/src/app/context';
import { change, toggleBox } from './settingsView';

const THEMES: { key: Theme; label: string }[] = [
  { key: 'dark', label: 'settings.themeDark' },
  { key: 'light', label: 'settings.themeLight' },
];
const SIZES: { key: FontSize; label: string }[] = [
  { key: 's', label: 'settings.fontS' },
  { key: 'm', label: 'settings.fontM' },
  { key: 'l', label: 'settings.fontL' },
];
const ACCENTS: Accent[] = ['silver', 'blue', 'gold', 'green'];
const FLAGS = ['compactAll', 'themeAuto', 'contrast'] as const;

function Choice<K extends string>({ items, value, onPick, label }: {
  items: { key: K; label: string }[];
  value: K;
  onPick: (k: K) => void;
  label: string;
}) {
  const { msg } = useApp();
  return (
    <div class="settings-segment" role="radiogroup" aria-label={label}>
      {items.map((it) => (
        <button
          key={it.key}
          type="button"
          role="radio"
          aria-checked={value === it.key}
          class={`settings-seg${value === it.key ? ' is-active' : ''}`}
          onClick={() => onPick(it.key)}
        >
          {msg(it.label)}
        </button>
      ))}
    </div>
  );
}

export function AppearanceCard() {
  const { msg, view, theme, setTheme, fontSize, setFontSize } = useApp();
  const full = view;
  return (
    <section class="card settings-card">
      <h2 class="settings-card-title">{msg('settings.lookTitle')}</h2>
      <div class="settings-field">
        <span class="settings-label">{msg('settings.themeTitle')}</span>
        <Choice items={THEMES} value={theme} onPick={setTheme} label={msg('settings.themeTitle')} />
      </div>
      <div class="settings-field">
        <span class="settings-label">{msg('settings.fontTitle')}</span>
        <Choice items={SIZES} value={fontSize} onPick={setFontSize} label={msg('settings.fontTitle')} />
      </div>
      {FLAGS.map((flag) => (
        <label key={flag} class="settings-check">
          <input type="checkbox" checked={full[flag]} onChange={(e) => toggleBox(e.currentTarget, 'settings.update', { [flag]: e.currentTarget.checked })} />
          <span>{msg(`settings.${flag}`)}</span>
        </label>
      ))}
      <div class="settings-field">
        <span class="settings-label">{msg('settings.accentTitle')}</span>
        <div class="settings-swatches" role="radiogroup" aria-label={msg('settings.accentTitle')}>
          {ACCENTS.map((accent) => (
            <button
              key={accent}
              type="button"
              role="radio"
              aria-checked={full.accent === accent}
              aria-label={msg(`settings.accent_${accent}`)}
              title={msg(`settings.accent_${accent}`)}
              class={`settings-swatch swatch-${accent}${full.accent === accent ? ' is-active' : ''}`}
              onClick={() => void change('settings.update', { accent })}
            />
          ))}
        </div>
      </div>
    </section>
  );
}
