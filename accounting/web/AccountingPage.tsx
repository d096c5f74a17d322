// The Accounting page: the seller block in seller mode, otherwise the `accounting`
// section lock around the hint and the tabs. Each tab sits behind its own section lock;
// later tabs join by adding an entry to ACCOUNTING_TABS.
import type { ComponentType } from 'preact';
import { useState } from 'preact/hooks';
import { useApp, useNavRequest } from '../../web/src/app/context';
import { useDataRevision } from '../../web/src/useOpView';
import { HintBanner } from '../../web/src/ui/HintBanner';
import { SectionGate } from '../../core/locks/web/SectionGate';
import { SellerLockView } from '../../core/locks/web/SellerLock';
import { isSeller } from '../../core/locks/web/roles';
import { PartiesTab } from './PartiesTab';
import { AccountsTab } from './AccountsTab';
import { ExpensesTab } from './ExpensesTab';
import { ChequesTab } from './ChequesTab';
import { InstallmentsTab } from './InstallmentsTab';
import './accounting.css';

export interface TabProps {
  revision: number;
  // A party asked for from elsewhere (the palette, a home card); `n` tells a new ask.
  person?: { name: string; n: number };
}

export interface AccountingTab {
  key: string;
  labelKey: string;
  section: string;
  screen: ComponentType<TabProps>;
}

export const ACCOUNTING_TABS: AccountingTab[] = [
  { key: 'persons', labelKey: 'accounting.tabsPersons', section: 'persons', screen: PartiesTab },
  { key: 'accounts', labelKey: 'accounting.tabsAccounts', section: 'accounts', screen: AccountsTab },
  { key: 'expenses', labelKey: 'accounting.tabsExpenses', section: 'expenses', screen: ExpensesTab },
  { key: 'cheques', labelKey: 'accounting.tabsCheques', section: 'cheques', screen: ChequesTab },
  { key: 'installs', labelKey: 'accounting.tabsInstalls', section: 'installs', screen: InstallmentsTab },
];

// The parties, the accounts and the club's lists with everything their figures sum.
const ACCOUNTING_READS = {
  stores: [
    'persons', 'accounts', 'transactions', 'payments', 'expenses', 'debts', 'cheques', 'installments', 'installs',
    'service_sales', 'memberships', 'membership_uses', 'products', 'stamps', 'coupons', 'activities',
    'leads', 'tasks', 'staff', 'staffAdvances', 'staffPays', 'years', 'yearcloses',
  ],
};

function AccountingScreen() {
  const { msg } = useApp();
  // The tab asked for, when the page opens and while it is open (the persons shortcut).
  const askedTab = (wanted?: string) => ACCOUNTING_TABS.find((t) => t.key === (wanted === 'staff' ? 'persons' : wanted));
  const opened = useNavRequest('accounting', (params) => {
    const asked = askedTab(params.tab);
    if (asked) setTab(asked.key);
    if (params.person) {
      setTab('persons');
      setPerson((old) => ({ name: params.person!, n: (old?.n ?? 0) + 1 }));
    }
  });
  const [person, setPerson] = useState<TabProps['person']>(() =>
    opened?.person ? { name: opened.person, n: 1 } : undefined,
  );
  const [tab, setTab] = useState(askedTab(opened?.tab)?.key ?? ACCOUNTING_TABS[0].key);
  const revision = useDataRevision(ACCOUNTING_READS);

  const current = ACCOUNTING_TABS.find((t) => t.key === tab) ?? ACCOUNTING_TABS[0];
  const Screen = current.screen;
  return (
    <div class="acc-page">
      <HintBanner id="accounting" text={msg('hints.accounting')} />
      <div class="acc-tabs no-print" role="tablist">
        {ACCOUNTING_TABS.map((t) => (
          <button
            type="button"
            role="tab"
            key={t.key}
            aria-selected={t.key === current.key}
            class={`btn${t.key === current.key ? ' btn-primary' : ''}`}
            onClick={() => setTab(t.key)}
          >
            {msg(t.labelKey)}
          </button>
        ))}
      </div>
      <SectionGate key={current.key} section={current.section}>
        <Screen revision={revision} person={person} />
      </SectionGate>
    </div>
  );
}

export function AccountingPage() {
  if (isSeller()) return <SellerLockView />;
  return (
    <SectionGate section="accounting">
      <AccountingScreen />
    </SectionGate>
  );
}
