// About: the product, its version in local digits, the legal notes and the open-source
// components the program is built with.
import { useState } from 'preact/hooks';
import { useApp } from '../../../web/src/app/context';
import { list } from '../../../web/src/app/i18n';
import { BottomSheet } from '../../../web/src/ui/BottomSheet';

const LEGAL_NOTES = ['Use', 'Own', 'Privacy', 'Backup', 'Liab', 'Updates', 'Contact'];

export function AboutCard() {
  const { msg, view } = useApp();
  const [legalOpen, setLegalOpen] = useState(false);
  const oss = list<{ name: string; licence: string }>('about.oss');
  return (
    <section class="card settings-card">
      <div class="about-head">
        <h2 class="settings-card-title">{msg('about.appName')}</h2>
        <span class="badge about-version ltr">v{view.versionText}</span>
      </div>
      <p class="muted settings-note">{msg('about.appDesc')}</p>
      <div class="settings-actions">
        <button type="button" class="btn" onClick={() => setLegalOpen(true)}>
          {msg('about.legalBtn')}
        </button>
      </div>
      <h3 class="settings-subtitle">{msg('about.ossTitle')}</h3>
      <p class="muted settings-note">{msg('about.ossDesc')}</p>
      <ul class="about-oss">
        {oss.map((c) => (
          <li key={c.name}>
            <span class="ltr">{c.name}</span>
            <span class="muted">{c.licence}</span>
          </li>
        ))}
      </ul>
      <BottomSheet open={legalOpen} onClose={() => setLegalOpen(false)} title={msg('about.legalTitle')}>
        <div class="about-legal">
          {LEGAL_NOTES.map((n) => (
            <section key={n}>
              <h4>{msg(`about.legal${n}Title`)}</h4>
              <p>{msg(`about.legal${n}Text`)}</p>
            </section>
          ))}
        </div>
        <div class="settings-actions">
          <button type="button" class="btn btn-primary" data-autofocus onClick={() => setLegalOpen(false)}>
            {msg('about.legalClose')}
          </button>
        </div>
      </BottomSheet>
    </section>
  );
}
