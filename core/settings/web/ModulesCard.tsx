// Modules: a preset profile or one box per hideable module (ticked when shown). The view
// follows the core's "settings" event, so changes made on another page show here too.
import { useApp } from '../../../web/src/app/context';
import { PAGES } from '../../../web/src/app/pages';
import { change, toggleBox } from './settingsView';

const PROFILES = [
  { key: 'cafe', label: 'settings.modCafe' },
  { key: 'shop', label: 'settings.modShop' },
  { key: 'service', label: 'settings.modService' },
];

export function ModulesCard() {
  const { msg, view } = useApp();
  const hideable = PAGES.filter((p) => p.canHide);
  return (
    <section class="card settings-card">
      <h2 class="settings-card-title">{msg('settings.modTitle')}</h2>
      <p class="muted settings-note">{msg('settings.modDesc')}</p>
      <div class="settings-segment">
        {PROFILES.map((p) => (
          <button
            key={p.key}
            type="button"
            aria-pressed={view.profile === p.key}
            class={`settings-seg${view.profile === p.key ? ' is-active' : ''}`}
            onClick={() => void change('modules.applyProfile', { profile: p.key })}
          >
            {msg(p.label)}
          </button>
        ))}
        {view.profile === 'custom' && (
          <span class="settings-seg is-active" aria-current="true">
            {msg('settings.modCustom')}
          </span>
        )}
      </div>
      <div class="settings-modules">
        {hideable.map((p) => (
          <label key={p.key} class="settings-check">
            <input
              type="checkbox"
              checked={!view.hiddenModules.includes(p.key)}
              onChange={(e) => toggleBox(e.currentTarget, 'modules.setHidden', { module: p.key, hidden: !e.currentTarget.checked })}
            />
            <span>{msg(p.labelKey)}</span>
          </label>
        ))}
      </div>
    </section>
  );
}
