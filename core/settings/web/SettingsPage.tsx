// The Settings page: a hint and four tabs. It opens on the tab asked for with
// navigate('settings', {tab}) (also while it is open) or on "general". In seller mode it
// shows only the seller lock view.
import { useState } from 'preact/hooks';
import { useApp, useNavRequest } from '../../../web/src/app/context';
import { generalCards } from '../../../web/src/app/slots';
import { HintBanner } from '../../../web/src/ui/HintBanner';
import { SoundsCard } from './SoundsCard';
import { AppearanceCard } from './AppearanceCard';
import { LanguageCard } from './LanguageCard';
import { ModulesCard } from './ModulesCard';
import { RemindersCard } from './RemindersCard';
import { NotifyRulesCard } from './NotifyRulesCard';
import { WarehousesCard } from './WarehousesCard';
import { DataHealthCard } from './DataHealthCard';
import { ErrorLogCard } from './ErrorLogCard';
import { HelpCard } from './HelpCard';
import { AboutCard } from './AboutCard';
import { SecurityTab } from '../../locks/web/SecurityTab';
import { SellerLockView } from '../../locks/web/SellerLock';
import { isSeller } from '../../locks/web/roles';
import './settings.css';

const TABS = ['general', 'backup', 'security', 'help'] as const;
type Tab = (typeof TABS)[number];

function isTab(v: string | undefined): v is Tab {
  return v !== undefined && (TABS as readonly string[]).includes(v);
}

export function SettingsPage() {
  if (isSeller()) return <SellerLockView />;
  return <SettingsTabs />;
}

function SettingsTabs() {
  const { msg } = useApp();
  // The tab asked for, when the page opens and while it is open (the palette's sections).
  const asked = useNavRequest('settings', (params) => {
    if (isTab(params.tab)) setTab(params.tab);
  });
  const [tab, setTab] = useState<Tab>(() => {
    const wanted = asked?.tab;
    return isTab(wanted) ? wanted : 'general';
  });

  return (
    <div class="settings-page">
      <HintBanner id="settings" text={msg('hints.settings')} />
      <div class="settings-tabs" role="tablist">
        {TABS.map((key) => (
          <button
            key={key}
            type="button"
            role="tab"
            id={`settings-tab-${key}`}
            aria-selected={tab === key}
            class={`settings-tab${tab === key ? ' is-active' : ''}`}
            onClick={() => setTab(key)}
          >
            {msg(`settings.tabs.${key}`)}
          </button>
        ))}
      </div>
      <div class="settings-panel" role="tabpanel" aria-labelledby={`settings-tab-${tab}`}>
        {tab === 'general' && (
          <div class="settings-grid">
            <SoundsCard />
            <AppearanceCard />
            <LanguageCard />
            <RemindersCard />
            <NotifyRulesCard />
            <ModulesCard />
            {generalCards.map((Card, i) => (
              <Card key={i} />
            ))}
          </div>
        )}
        {tab === 'backup' && (
          <div class="settings-column">
            <DataHealthCard />
            <WarehousesCard />
          </div>
        )}
        {tab === 'security' && (
          <SecurityTab>
            <ErrorLogCard />
          </SecurityTab>
        )}
        {tab === 'help' && (
          <div class="settings-grid">
            <HelpCard />
            <AboutCard />
          </div>
        )}
      </div>
    </div>
  );
}
