// The account choice of a money action: the accounts with their balances, starting on
// the first account so that a press without a choice uses it (and the choice shows it).
import type { AccountView } from './AccountsTab';

// The account an action uses: the chosen one while it still exists, else the first.
export function pickedAccount(accounts: Pick<AccountView, 'id'>[], chosen: string): string {
  return accounts.some((a) => a.id === chosen) ? chosen : (accounts[0]?.id ?? '');
}

export function AccountPick({ accounts, value, onChange, label }: {
  accounts: Pick<AccountView, 'id' | 'name' | 'balanceText'>[];
  value: string;
  onChange: (id: string) => void;
  label: string;
}) {
  return (
    <select class="field" value={pickedAccount(accounts, value)} onChange={(e) => onChange(e.currentTarget.value)} aria-label={label} title={label}>
      {accounts.length === 0 && <option value="">{label}</option>}
      {accounts.map((a) => (
        <option key={a.id} value={a.id}>{a.name} ({a.balanceText})</option>
      ))}
    </select>
  );
}
