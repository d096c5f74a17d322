import { describe, expect, it } from 'vitest';
import { changeTouches, stateChange, type DataChange } from './events';

const sale: DataChange = {
  revision: 0,
  writes: 5,
  keys: ['veldo:main:invoiceseq:1403', 'veldo:main:products', 'veldo:main:transactions'],
  stores: ['products', 'transactions'],
};
const otherWorkspace: DataChange = { revision: 0, writes: 6, keys: ['veldo:w2:persons'], stores: [] };
const prefs: DataChange = { revision: 0, writes: 7, keys: ['veldo:settings'], stores: [] };
const unknown: DataChange = { revision: 1, writes: 7 };

describe('which views read again after a change', () => {
  const inventory = { stores: ['products', 'transactions', 'accounts'] };
  const coupons = { stores: ['coupons'] };
  const settings = { keys: ['veldo:settings'] };
  it.each([
    ['a sale, the inventory view', sale, inventory, true],
    ['a sale, the coupon list', sale, coupons, false],
    ['a sale, a view with global keys only', sale, settings, false],
    ['another workspace changed, the inventory view', otherWorkspace, inventory, false],
    ['a global key the view reads', prefs, settings, true],
    ['a global key the view does not read', prefs, inventory, false],
    ['keys not told (bulk change, reconnect), the coupon list', unknown, coupons, true],
    ['a view that says nothing of what it reads', sale, undefined, true],
    ['a view that reads nothing', sale, {}, false],
  ] as const)('%s', (_what, change, reads, expected) => {
    expect(changeTouches(change, reads)).toBe(expected);
  });
});

describe('what a state event tells', () => {
  it('the first greeting only sets what is seen; a change with keys is always news', () => {
    expect(stateChange(null, { revision: 0, writes: 4 })).toBeNull();
    expect(stateChange(null, sale)).toEqual(sale);
  });
  it('a reconnect with the same counters tells nothing, with other counters an unknown change', () => {
    const seen = { revision: 0, writes: 5 };
    expect(stateChange(seen, { revision: 0, writes: 5 })).toBeNull();
    expect(stateChange(seen, { revision: 0, writes: 9 })).toEqual({ revision: 0, writes: 9 });
    expect(stateChange(seen, { revision: 2, writes: 5 })).toEqual({ revision: 2, writes: 5 });
  });
  it('keys without stores mean no store of the current workspace changed', () => {
    const change = stateChange({ revision: 0, writes: 1 }, { revision: 0, writes: 2, keys: ['veldo:tombstones'] });
    expect(change).toEqual({ revision: 0, writes: 2, keys: ['veldo:tombstones'], stores: [] });
    expect(changeTouches(change!, { stores: ['products'] })).toBe(false);
  });
  it('keys counted from writes the page has not seen are not enough: everything is read', () => {
    const seen = { revision: 0, writes: 5 };
    const missed = stateChange(seen, { revision: 0, writes: 9, since: 7, keys: ['veldo:main:coupons'], stores: ['coupons'] });
    expect(missed).toEqual({ revision: 0, writes: 9 });
    // Keys counted from before what the page saw cover it all.
    const covered = stateChange(seen, { revision: 0, writes: 9, since: 4, keys: ['veldo:main:coupons'], stores: ['coupons'] });
    expect(covered?.stores).toEqual(['coupons']);
  });
  it('ignores what is not a state', () => {
    expect(stateChange({ revision: 0, writes: 1 }, 'x')).toBeNull();
    expect(stateChange({ revision: 0, writes: 1 }, { revision: '1' })).toBeNull();
  });
});
