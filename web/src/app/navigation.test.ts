import { describe, expect, it } from 'vitest';
import { NavRequests } from './navigation';

describe('navigation requests', () => {
  it('hands the params to their page once, newest first, and a plain navigate drops them', () => {
    const r = new NavRequests();
    r.ask('settings', { tab: 'backup' });
    r.ask('settings', { tab: 'security' });
    expect(r.take('accounting')).toBeNull(); // another page does not take them
    expect(r.peek('settings')).toEqual({ tab: 'security' });
    expect(r.take('settings')).toEqual({ tab: 'security' });
    expect(r.take('settings')).toBeNull();

    r.ask('inventory', { focus: 'out' });
    expect(r.ask('inventory')).toBeNull();
    expect(r.take('inventory')).toBeNull();
  });

  it('makes a new request of equal params, so the page already open applies it again', () => {
    const r = new NavRequests();
    const first = r.ask('settings', { tab: 'security' });
    r.take('settings');
    const again = r.ask('settings', { tab: 'security' });
    expect(again).not.toBe(first);
    expect(again?.seq).not.toBe(first?.seq);
    expect(r.take('settings')).toEqual({ tab: 'security' });
  });
});
