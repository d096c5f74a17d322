import { describe, expect, it } from 'vitest';
import { GROUP_COPY_MAX, groupMessages } from './ClubCard';
import { addTag } from './MemberEdit';

describe('group message', () => {
  it('fills every {n} and parts the messages with a --- line', () => {
    expect(groupMessages('Hi {n}, {n}!', ['Sara', 'Ali'])).toBe('Hi Sara, Sara!\n---\nHi Ali, Ali!');
  });
  it('takes at most the first hundred names', () => {
    const names = Array.from({ length: 150 }, (_, i) => `p${i}`);
    const parts = groupMessages('{n}', names).split('\n---\n');
    expect(parts).toHaveLength(GROUP_COPY_MAX);
    expect(parts.at(-1)).toBe('p99');
  });
});

describe('tag editor', () => {
  it.each([
    ['trims and cuts to 24', [], `  ${'x'.repeat(30)} `, ['x'.repeat(24)], false],
    ['ignores a repeat whatever its case', ['VIP'], 'vip', ['VIP'], false],
    ['ignores an empty tag', ['a'], '   ', ['a'], false],
    ['refuses a seventh tag', ['a', 'b', 'c', 'd', 'e', 'f'], 'g', ['a', 'b', 'c', 'd', 'e', 'f'], true],
    ['a repeat is no seventh tag', ['a', 'b', 'c', 'd', 'e', 'f'], 'A', ['a', 'b', 'c', 'd', 'e', 'f'], false],
  ])('%s', (_, tags, typed, expected, full) => {
    const r = addTag(tags as string[], typed as string);
    expect(r.tags).toEqual(expected);
    expect(r.full).toBe(full);
  });
});
