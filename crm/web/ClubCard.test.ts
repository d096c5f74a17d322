import { describe, expect, it } from 'vitest';
import { GROUP_COPY_MAX, groupMessages } from './ClubCard';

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
